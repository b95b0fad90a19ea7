#include "framework/gtk/gtk_accelerator.h"

#include <cctype>

namespace framework::gtk {
namespace {

// UI Events codes name physical keys; these are the keysyms of the letter, digit and function
// keys on a US layout, which is what the codes are defined against.
std::optional<std::string> key_name(const std::string& code) {
    if (code.size() == 4 && code.starts_with("Key") && std::isupper(static_cast<unsigned char>(code[3])))
        return std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(code[3]))));
    if (code.size() == 6 && code.starts_with("Digit") && std::isdigit(static_cast<unsigned char>(code[5])))
        return code.substr(5);
    if (code.size() >= 2 && code.size() <= 3 && code[0] == 'F') {
        int n = 0;
        for (size_t i = 1; i < code.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(code[i]))) return std::nullopt;
            n = n * 10 + (code[i] - '0');
        }
        if (code[1] != '0' && n >= 1 && n <= 24) return code;
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> accelerator_name(const Shortcut& shortcut) {
    if (shortcut.modifiers == 0 || (shortcut.modifiers & ~(ctrl | alt | shift | super)) != 0)
        return std::nullopt;
    auto key = key_name(shortcut.code);
    if (!key) return std::nullopt;
    std::string out;
    if (shortcut.modifiers & ctrl) out += "<Ctrl>";
    if (shortcut.modifiers & alt) out += "<Alt>";
    if (shortcut.modifiers & shift) out += "<Shift>";
    if (shortcut.modifiers & super) out += "<Super>";
    return out + *key;
}

}  // namespace framework::gtk
