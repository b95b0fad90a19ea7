#pragma once
// Which addresses the shell hands to the system opener.
#include <string>

namespace shell {

/// Whether `address` may leave for the system opener: only web and mail links (http, https,
/// mailto). Links come from notes other people wrote, so a file address or a scheme some
/// program registered would let a note start that program; anything else, and any address
/// the parser refuses, stays closed.
bool may_open_externally(const std::string& address);

}  // namespace shell
