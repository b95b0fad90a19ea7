// The program on this platform's backend: the one place that picks it.
#include "framework/gtk/gtk_backend.h"
#include "shell/run.h"

int main() { return shell::run_with(framework::gtk::backend_factory()); }
