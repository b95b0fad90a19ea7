/*
 * Builds desktop entry text in layers: each argument is quoted and its percent signs doubled, the
 * results are joined with spaces, and the whole line then gets the string escapes that the name
 * gets too.
 */
#include "framework/gtk/gtk_desktop_entry.h"

#include <string_view>

namespace framework::gtk {
namespace {

// No % here: doubling it works without quotes.
constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";

std::string quoted(const std::string& arg) {
    std::string out = "\"";
    for (char c : arg) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

std::string exec_argument(const std::string& arg, bool always_quote) {
    // An empty argument needs its quotes, or it would vanish between the separating spaces.
    std::string text =
        always_quote || arg.empty() || arg.find_first_of(reserved) != std::string::npos ? quoted(arg) : arg;
    std::string out;
    for (char c : text) {
        if (c == '%') out += '%';  // a lone % would start a field code
        out += c;
    }
    return out;
}

// The escapes every string value of a desktop entry goes through.
std::string string_value(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace

std::string desktop_exec_value(const std::vector<std::string>& argv) {
    std::string line;
    for (size_t i = 0; i < argv.size(); ++i) {
        if (i) line += ' ';
        line += exec_argument(argv[i], i == 0);
    }
    // Readers undo these escapes before the quoting, so a backslash is escaped twice: the argument
    // a\b is quoted as "a\\b" and written as "a\\\\b".
    return string_value(line);
}

std::string application_entry(const std::string& name, const std::vector<std::string>& argv) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" +
           string_value(name) +
           "\n"
           "Exec=" +
           desktop_exec_value(argv) +
           "\n"
           "Terminal=false\n";
}

}  // namespace framework::gtk
