#include "framework/gtk/gtk_key_position.h"

#include <cctype>
#include <cstdio>
#include <string_view>

namespace framework::gtk {
namespace {

// UI Events codes name keys by where they sit on a US keyboard; XKB names the same places
// by row (AE digits, AD, AC, AB the letter rows from the top) and column.
constexpr std::string_view letter_rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
constexpr std::string_view letter_row_names[] = {"AD", "AC", "AB"};

std::string numbered(std::string_view row, int column) {
    char name[8];
    std::snprintf(name, sizeof name, "%.2s%02d", row.data(), column);
    return name;
}

std::optional<std::string> xkb_key_name(const std::string& code) {
    if (code.size() == 4 && code.starts_with("Key")) {
        for (size_t row = 0; row < 3; ++row)
            if (auto column = letter_rows[row].find(code[3]); column != std::string_view::npos)
                return numbered(letter_row_names[row], static_cast<int>(column) + 1);
        return std::nullopt;
    }
    if (code.size() == 6 && code.starts_with("Digit") && std::isdigit(static_cast<unsigned char>(code[5])))
        return numbered("AE", code[5] == '0' ? 10 : code[5] - '0');
    if (code.size() >= 2 && code.size() <= 3 && code[0] == 'F' && code[1] != '0') {
        int n = 0;
        for (size_t i = 1; i < code.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(code[i]))) return std::nullopt;
            n = n * 10 + (code[i] - '0');
        }
        if (n >= 1 && n <= 24) return numbered("FK", n);
    }
    return std::nullopt;
}

}  // namespace

std::optional<KeyPosition> key_position(const Shortcut& shortcut) {
    if (shortcut.modifiers == 0 || (shortcut.modifiers & ~(ctrl | alt | shift | super)) != 0)
        return std::nullopt;
    auto key = xkb_key_name(shortcut.code);
    if (!key) return std::nullopt;
    return KeyPosition{*key, shortcut.modifiers};
}

}  // namespace framework::gtk
