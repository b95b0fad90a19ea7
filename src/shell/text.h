#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace shell {

/// The first `limit` Unicode code points of the UTF-8 text `text`; shorter texts stay whole and
/// nothing is appended to a cut one.
std::string cut_code_points(std::string_view text, std::size_t limit);

/// The text with every NUL replaced by U+FFFD: the desktop's notification texts are C strings,
/// which would end at the first NUL. One code point for one, so lengths stay as they were.
std::string replace_nul(std::string_view text);

}  // namespace shell
