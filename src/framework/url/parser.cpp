// The basic URL parser's state machine and the entry points that run it.
#include <algorithm>
#include <cstddef>
#include <utility>

#include "framework/url/ascii.h"
#include "framework/url/failures.h"
#include "framework/url/host.h"
#include "framework/url/percent_encoding.h"
#include "framework/url/special_schemes.h"
#include "framework/url/url.h"
#include "framework/url/utf8.h"

namespace framework::url {
namespace {

// The sizes are compared first because std::equal would otherwise read past the end of a shorter
// `b`.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return to_ascii_lower(x) == to_ascii_lower(y);
           });
}

bool is_single_dot_segment(std::string_view s) { return s == "." || equals_ignoring_ascii_case(s, "%2e"); }

// The path state does not decode "%2e" before this test, so each mix of plain and encoded dots is
// listed.
bool is_double_dot_segment(std::string_view s) {
    return s == ".." || equals_ignoring_ascii_case(s, ".%2e") || equals_ignoring_ascii_case(s, "%2e.") ||
           equals_ignoring_ascii_case(s, "%2e%2e");
}

// Both "c:" and "c|" count; the path state rewrites the second to the first.
bool is_windows_drive_letter(std::string_view s) {
    return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
    return is_windows_drive_letter(s) && s[1] == ':';
}

// The letter must stand alone as a segment: "c:/x" and "c|" match, "c:x" does not.
bool starts_with_windows_drive_letter(std::string_view s) {
    if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
    if (s.size() == 2) return true;
    const char c = s[2];
    return c == '/' || c == '\\' || c == '?' || c == '#';
}

// Strips leading and trailing C0 controls and spaces, drops every tab and
// newline, and replaces invalid UTF-8 by U+FFFD.
std::string prepare_input(std::string_view input) {
    std::u32string text = decode_utf8(input);
    const auto is_outer = [](char32_t c) { return c <= 0x20; };
    const auto first = std::find_if_not(text.begin(), text.end(), is_outer);
    // The backward search stops at `first`, so input made up wholly of blanks gives last == first
    // and an empty result.
    const auto last =
        std::find_if_not(text.rbegin(), std::u32string::reverse_iterator(first), is_outer).base();
    std::string out;
    out.reserve(text.size());
    for (auto it = first; it < last; ++it) {
        if (*it != '\t' && *it != '\n' && *it != '\r') append_utf8(out, *it);
    }
    return out;
}

}  // namespace

// The basic URL parser's state machine. It runs over UTF-8 bytes: every state
// treats a non-ASCII code point like any other "anything else" character, so
// stepping over its bytes one at a time gives the same result.

class Parser {
public:
    // `base` is kept as a bare pointer, so it must outlive run(); null means there is no base.
    Parser(std::string input, const Url* base) : input_(std::move(input)), base_(base) {}

    // Feeds one byte at a time to the current state and moves on by one after each step. A state
    // that wants its byte handled again by the next state lowers pointer_ first. The end of input
    // is a step too, with c_ set to end_of_input, which lets a state finish what it has buffered.
    // url_ is moved out at the end, so an object serves for one run.
    ParseResult run() {
        for (;;) {
            c_ = pointer_ < size() ? static_cast<unsigned char>(input_[static_cast<std::size_t>(pointer_)])
                                   : end_of_input;
            if (Failure fault = step()) return ParseError{std::string(*fault)};
            // Tested after the step, so that a state that stepped back from the end gets another
            // round: pointer_ is then size() - 1, and the increment brings the end up again.
            if (pointer_ >= size()) break;
            ++pointer_;
        }
        return std::move(url_);
    }

private:
    enum class State {
        scheme_start,
        scheme,
        no_scheme,
        special_relative_or_authority,
        path_or_authority,
        relative,
        relative_slash,
        special_authority_slashes,
        special_authority_ignore_slashes,
        authority,
        host,
        port,
        file,
        file_slash,
        file_host,
        path_start,
        path,
        opaque_path,
        query,
        fragment,
    };
    // Bytes are stored as 0 to 255, so -1 cannot be mistaken for one, a NUL byte included.
    static constexpr int end_of_input = -1;

    std::ptrdiff_t size() const { return static_cast<std::ptrdiff_t>(input_.size()); }
    std::string_view remaining() const {
        const auto next = static_cast<std::size_t>(pointer_ + 1);
        return next < input_.size() ? std::string_view(input_).substr(next) : std::string_view();
    }
    std::string_view from_pointer() const {
        // The cap keeps substr in range at the end of input, where the view is empty.
        return std::string_view(input_).substr(static_cast<std::size_t>(std::min(pointer_, size())));
    }
    bool is(char ch) const { return c_ == static_cast<unsigned char>(ch); }
    bool at_eof() const { return c_ == end_of_input; }
    bool special() const { return is_special_scheme(url_.scheme_); }
    // A backslash counts only with a special scheme, so url_.scheme_ must be set before this is
    // asked.
    bool is_slash() const { return is('/') || (special() && is('\\')); }

    Failure step() {
        switch (state_) {
            case State::scheme_start:
                return scheme_start();
            case State::scheme:
                return scheme();
            case State::no_scheme:
                return no_scheme();
            case State::special_relative_or_authority:
                return special_relative_or_authority();
            case State::path_or_authority:
                return path_or_authority();
            case State::relative:
                return relative();
            case State::relative_slash:
                return relative_slash();
            case State::special_authority_slashes:
                return special_authority_slashes();
            case State::special_authority_ignore_slashes:
                return special_authority_ignore_slashes();
            case State::authority:
                return authority();
            case State::host:
                return host();
            case State::port:
                return port();
            case State::file:
                return file();
            case State::file_slash:
                return file_slash();
            case State::file_host:
                return file_host();
            case State::path_start:
                return path_start();
            case State::path:
                return path();
            case State::opaque_path:
                return opaque_path();
            case State::query:
                return query();
            case State::fragment:
                return fragment();
        }
        return std::nullopt;
    }

    Failure scheme_start() {
        if (!at_eof() && is_ascii_alpha(static_cast<char32_t>(c_))) {
            buffer_ += to_ascii_lower(static_cast<char>(c_));
            state_ = State::scheme;
        } else {
            state_ = State::no_scheme;
            --pointer_;
        }
        return std::nullopt;
    }

    Failure scheme() {
        if (!at_eof() &&
            (is_ascii_alphanumeric(static_cast<char32_t>(c_)) || is('+') || is('-') || is('.'))) {
            buffer_ += to_ascii_lower(static_cast<char>(c_));
        } else if (is(':')) {
            url_.scheme_ = std::move(buffer_);
            // A moved-from string has no specified content, so it is cleared before reuse.
            buffer_.clear();
            if (url_.scheme_ == "file") {
                state_ = State::file;
            } else if (special() && base_ != nullptr && base_->scheme_ == url_.scheme_) {
                // With a base of the same scheme, "http:x" lacks the "//" and is resolved like
                // plain "x".
                state_ = State::special_relative_or_authority;
            } else if (special()) {
                state_ = State::special_authority_slashes;
            } else if (remaining().substr(0, 1) == "/") {
                state_ = State::path_or_authority;
                // Skips the slash just seen, so "a:/b" reaches path_or_authority at "b".
                ++pointer_;
            } else {
                // The opaque_path state appends through this optional, so it must hold a string
                // before the state changes.
                url_.opaque_path_ = std::string();
                state_ = State::opaque_path;
            }
        } else {
            // Not a scheme after all: start over as a relative address.
            buffer_.clear();
            state_ = State::no_scheme;
            // The loop adds one, so reading starts again at index 0, now in no_scheme.
            pointer_ = -1;
        }
        return std::nullopt;
    }

    Failure no_scheme() {
        if (base_ == nullptr) return relative_without_base;
        // On such a base only a fragment can be resolved: "#x" on "mailto:a" gives "mailto:a#x".
        if (base_->has_opaque_path() && !is('#')) return relative_with_opaque_base;
        if (base_->has_opaque_path()) {
            url_.scheme_ = base_->scheme_;
            url_.opaque_path_ = base_->opaque_path_;
            url_.query_ = base_->query_;
            url_.fragment_ = std::string();
            state_ = State::fragment;
        } else {
            state_ = base_->scheme_ != "file" ? State::relative : State::file;
            --pointer_;
        }
        return std::nullopt;
    }

    Failure special_relative_or_authority() {
        if (is('/') && remaining().substr(0, 1) == "/") {
            state_ = State::special_authority_ignore_slashes;
            ++pointer_;
        } else {
            state_ = State::relative;
            --pointer_;
        }
        return std::nullopt;
    }

    Failure path_or_authority() {
        if (is('/')) {
            state_ = State::authority;
        } else {
            state_ = State::path;
            --pointer_;
        }
        return std::nullopt;
    }

    Failure relative() {
        // base_ is not null here, since the states that lead here have tested it. The scheme is
        // copied first because is_slash() depends on it.
        url_.scheme_ = base_->scheme_;
        if (is_slash()) {
            state_ = State::relative_slash;
            return std::nullopt;
        }
        copy_authority_from_base();
        // Path and query start as the base's and are then cut back according to c_. Empty input
        // and "#" keep both, "?" replaces the query, and anything else drops the query and the
        // last segment: "c" on "/a/b?q" gives "/a/c".
        url_.path_ = base_->path_;
        url_.query_ = base_->query_;
        if (is('?')) {
            url_.query_ = std::string();
            state_ = State::query;
        } else if (is('#')) {
            url_.fragment_ = std::string();
            state_ = State::fragment;
        } else if (!at_eof()) {
            url_.query_.reset();
            shorten_path();
            state_ = State::path;
            --pointer_;
        }
        return std::nullopt;
    }

    // One slash has been consumed. "//h" brings its own authority, while "/c" keeps the base's and
    // starts from an empty path.
    Failure relative_slash() {
        if (special() && (is('/') || is('\\'))) {
            state_ = State::special_authority_ignore_slashes;
        } else if (is('/')) {
            state_ = State::authority;
        } else {
            copy_authority_from_base();
            state_ = State::path;
            --pointer_;
        }
        return std::nullopt;
    }

    Failure special_authority_slashes() {
        if (is('/') && remaining().substr(0, 1) == "/") {
            ++pointer_;
        } else {
            --pointer_;
        }
        state_ = State::special_authority_ignore_slashes;
        return std::nullopt;
    }

    Failure special_authority_ignore_slashes() {
        if (!is('/') && !is('\\')) {
            state_ = State::authority;
            --pointer_;
        }
        return std::nullopt;
    }

    Failure authority() {
        if (is('@')) {
            // Puts back the "@" that ended the previous part, since this later one shows it was
            // data: "a@b@h" gives the user name "a%40b".
            if (at_sign_seen_) buffer_.insert(0, "%40");
            at_sign_seen_ = true;
            // The last "@" ends the user information; earlier ones belong to it.
            for (std::size_t i = 0; i < buffer_.size(); ++i) {
                // Only the first colon divides name from password. The flag is a field, so it
                // holds across several "@" parts, and later colons go into the password.
                if (buffer_[i] == ':' && !password_token_seen_) {
                    password_token_seen_ = true;
                    continue;
                }
                std::string& target = password_token_seen_ ? url_.password_ : url_.username_;
                percent_encode(target, std::string_view(buffer_).substr(i, 1), EncodeSet::userinfo);
            }
            buffer_.clear();
        } else if (at_eof() || is_slash() || is('?') || is('#')) {
            if (at_sign_seen_ && buffer_.empty()) return empty_host;
            // Goes back to the start of the buffered text, which turned out to be the host: with
            // "h" buffered and pointer_ at 12, it becomes 10, and the loop reads "h" again at 11.
            pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
            buffer_.clear();
            state_ = State::host;
        } else {
            buffer_ += static_cast<char>(c_);
        }
        return std::nullopt;
    }

    Failure host() {
        // Colons within brackets belong to an IPv6 address, so they do not start a port.
        if (is(':') && !inside_brackets_) {
            if (buffer_.empty()) return empty_host;
            if (Failure fault = set_host(buffer_)) return fault;
            buffer_.clear();
            state_ = State::port;
        } else if (at_eof() || is_slash() || is('?') || is('#')) {
            --pointer_;
            if (special() && buffer_.empty()) return empty_host;
            if (Failure fault = set_host(buffer_)) return fault;
            buffer_.clear();
            state_ = State::path_start;
        } else {
            if (is('[')) inside_brackets_ = true;
            if (is(']')) inside_brackets_ = false;
            buffer_ += static_cast<char>(c_);
        }
        return std::nullopt;
    }

    Failure port() {
        if (!at_eof() && is_ascii_digit(static_cast<char32_t>(c_))) {
            buffer_ += static_cast<char>(c_);
        } else if (at_eof() || is_slash() || is('?') || is('#')) {
            if (!buffer_.empty()) {
                std::uint32_t value = 0;
                for (char digit : buffer_) {
                    value = value * 10 + static_cast<std::uint32_t>(digit - '0');
                    // Tested after each digit, so value stays below 655360 and cannot wrap,
                    // however many digits there are.
                    if (value > 0xFFFF) return invalid_port;
                }
                const auto port = static_cast<std::uint16_t>(value);
                if (default_port(url_.scheme_) == port) {
                    url_.port_.reset();
                } else {
                    url_.port_ = port;
                }
                buffer_.clear();
            }
            state_ = State::path_start;
            --pointer_;
        } else {
            return invalid_port;
        }
        return std::nullopt;
    }

    Failure file() {
        url_.scheme_ = "file";
        // Set even when no host follows, so a file URL has an empty host rather than none.
        url_.host_ = std::string();
        if (is('/') || is('\\')) {
            state_ = State::file_slash;
        } else if (base_ != nullptr && base_->scheme_ == "file") {
            url_.host_ = base_->host_;
            url_.path_ = base_->path_;
            url_.query_ = base_->query_;
            if (is('?')) {
                url_.query_ = std::string();
                state_ = State::query;
            } else if (is('#')) {
                url_.fragment_ = std::string();
                state_ = State::fragment;
            } else if (!at_eof()) {
                url_.query_.reset();
                if (!starts_with_windows_drive_letter(from_pointer())) {
                    shorten_path();
                } else {
                    url_.path_.clear();
                }
                state_ = State::path;
                --pointer_;
            }
        } else {
            state_ = State::path;
            --pointer_;
        }
        return std::nullopt;
    }

    Failure file_slash() {
        if (is('/') || is('\\')) {
            state_ = State::file_host;
        } else {
            if (base_ != nullptr && base_->scheme_ == "file") {
                url_.host_ = base_->host_;
                if (!starts_with_windows_drive_letter(from_pointer()) && !base_->path_.empty() &&
                    is_normalized_windows_drive_letter(base_->path_[0])) {
                    url_.path_.push_back(base_->path_[0]);
                }
            }
            state_ = State::path;
            --pointer_;
        }
        return std::nullopt;
    }

    Failure file_host() {
        if (at_eof() || is('/') || is('\\') || is('?') || is('#')) {
            --pointer_;
            if (is_windows_drive_letter(buffer_)) {
                // "file://c:/" names a drive, not a host; the path state takes the
                // buffer over as its first segment.
                state_ = State::path;
            } else if (buffer_.empty()) {
                url_.host_ = std::string();
                state_ = State::path_start;
            } else {
                HostResult parsed = parse_host(buffer_, false);
                if (const auto* fault = std::get_if<std::string_view>(&parsed)) return *fault;
                std::string& host = std::get<std::string>(parsed);
                if (host == "localhost") host.clear();
                url_.host_ = std::move(host);
                buffer_.clear();
                state_ = State::path_start;
            }
        } else {
            buffer_ += static_cast<char>(c_);
        }
        return std::nullopt;
    }

    Failure path_start() {
        if (special()) {
            state_ = State::path;
            if (!is('/') && !is('\\')) --pointer_;
        } else if (is('?')) {
            // An empty string, not a missing value: query() dereferences query_, so it must be set
            // before the state changes.
            url_.query_ = std::string();
            state_ = State::query;
        } else if (is('#')) {
            url_.fragment_ = std::string();
            state_ = State::fragment;
        } else if (!at_eof()) {
            state_ = State::path;
            if (!is('/')) --pointer_;
        }
        return std::nullopt;
    }

    Failure path() {
        if (at_eof() || is_slash() || is('?') || is('#')) {
            if (is_double_dot_segment(buffer_)) {
                shorten_path();
                // A dot segment at the end leaves an empty one, so "/a/b/.." becomes "/a/" and not
                // "/a". Before a slash nothing is added, because another segment follows.
                if (!is_slash()) url_.path_.emplace_back();
            } else if (is_single_dot_segment(buffer_) && !is_slash()) {
                url_.path_.emplace_back();
            } else if (!is_single_dot_segment(buffer_)) {
                if (url_.scheme_ == "file" && url_.path_.empty() && is_windows_drive_letter(buffer_)) {
                    // Stores "c|" as "c:", the form that shorten_path() and file_slash() look for
                    // when they protect or inherit a drive.
                    buffer_[1] = ':';
                }
                url_.path_.push_back(buffer_);
            }
            buffer_.clear();
            if (is('?')) {
                url_.query_ = std::string();
                state_ = State::query;
            } else if (is('#')) {
                url_.fragment_ = std::string();
                state_ = State::fragment;
            }
        } else {
            append_encoded(buffer_, EncodeSet::path);
        }
        return std::nullopt;
    }

    Failure opaque_path() {
        if (is('?')) {
            url_.query_ = std::string();
            state_ = State::query;
        } else if (is('#')) {
            url_.fragment_ = std::string();
            state_ = State::fragment;
        } else if (!at_eof()) {
            append_encoded(*url_.opaque_path_, EncodeSet::c0_control);
        }
        return std::nullopt;
    }

    Failure query() {
        if (is('#') || at_eof()) {
            percent_encode(*url_.query_, buffer_, special() ? EncodeSet::special_query : EncodeSet::query);
            buffer_.clear();
            if (is('#')) {
                url_.fragment_ = std::string();
                state_ = State::fragment;
            }
        } else {
            buffer_ += static_cast<char>(c_);
        }
        return std::nullopt;
    }

    Failure fragment() {
        if (!at_eof()) append_encoded(*url_.fragment_, EncodeSet::fragment);
        return std::nullopt;
    }

    // Helpers shared by several states.

    void append_encoded(std::string& out, EncodeSet set) const {
        const char ch = static_cast<char>(c_);
        percent_encode(out, std::string_view(&ch, 1), set);
    }

    void copy_authority_from_base() {
        url_.username_ = base_->username_;
        url_.password_ = base_->password_;
        url_.host_ = base_->host_;
        url_.port_ = base_->port_;
    }

    // Special schemes get a domain or an IP address, others an opaque host or IPv6. url_.host_
    // changes only on success.
    Failure set_host(std::string_view text) {
        HostResult parsed = parse_host(text, !special());
        if (const auto* fault = std::get_if<std::string_view>(&parsed)) return *fault;
        url_.host_ = std::move(std::get<std::string>(parsed));
        return std::nullopt;
    }

    // A file address keeps its drive letter: "file:///c:/.." stays on c:.
    void shorten_path() {
        if (url_.scheme_ == "file" && url_.path_.size() == 1 &&
            is_normalized_windows_drive_letter(url_.path_[0])) {
            return;
        }
        // At the root a further ".." has no effect: "/../a" gives "/a".
        if (!url_.path_.empty()) url_.path_.pop_back();
    }

    std::string input_;
    const Url* base_;
    Url url_;
    State state_ = State::scheme_start;
    // Shared by the states: it holds in turn the scheme, user information, host, port digits, a
    // path segment and the query. A state empties it before handing over, except that file_host
    // leaves a drive letter in it for the path state.
    std::string buffer_;
    // Signed, because it drops to -1 when the first byte is to be read again.
    std::ptrdiff_t pointer_ = 0;
    int c_ = end_of_input;
    bool at_sign_seen_ = false;
    bool inside_brackets_ = false;
    bool password_token_seen_ = false;
};

ParseResult parse(std::string_view input) { return Parser(prepare_input(input), nullptr).run(); }

ParseResult parse(std::string_view input, const Url& base) {
    return Parser(prepare_input(input), &base).run();
}

ParseResult parse(std::string_view input, std::string_view base) {
    // Must stay alive until the inner parse returns, since Parser only points to it. Whatever made
    // the base fail, the caller sees invalid_base and not the base's own reason.
    const ParseResult parsed_base = parse(base);
    if (!parsed_base) return ParseError{std::string(invalid_base)};
    return parse(input, *parsed_base);
}

}  // namespace framework::url
