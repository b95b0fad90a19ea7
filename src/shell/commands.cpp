#include "shell/commands.h"

namespace shell {

void invoke_handler(framework::App&, framework::InvokeRequest request, framework::InvokeResolver resolver) {
    resolver.reject("Command " + request.command + " not found");
}

}  // namespace shell
