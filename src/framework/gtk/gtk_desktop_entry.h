#pragma once
// Text of freedesktop.org desktop entries, as the start-at-sign-in entry needs it.
#include <string>
#include <vector>

namespace framework::gtk {

/// An Exec value for `argv` (program first). The program is always quoted and any other
/// argument only when it holds a reserved character; inside quotes " ` $ \ get a backslash,
/// "%" is doubled, and the string escapes of the format (\\ \n \t \r) are applied last.
std::string desktop_exec_value(const std::vector<std::string>& argv);

/// A whole [Desktop Entry] of type Application that starts `argv`.
std::string application_entry(const std::string& name, const std::vector<std::string>& argv);

}  // namespace framework::gtk
