// URL parsing by the WHATWG URL rules, the same rules the web view and Node's
// `URL` follow, so that an address the shell checks is read exactly as the
// page and the web view read it.
//
//   auto parsed = framework::url::parse(text);
//   if (!parsed) return parsed.error().message;   // e.g. "relative URL without a base"
//   if (parsed->scheme() == "https" && parsed->hostname() == "id.example") ...
//   load(parsed->href());                          // load what was checked
//
// Every accessor answers what Node's `URL` getter of the same name answers.
// International host names are turned into their ASCII (punycode) form for the
// scripts covered by the mapping table in url/idna_table.cpp; a host that would need a
// mapping outside it is refused with "unsupported international domain name"
// rather than guessed, so a check on the host fails closed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace framework::url {

struct ParseError {
    std::string message;
};

class Url {
public:
    // The whole address in its serialised form, always ASCII.
    std::string href() const;
    // "scheme://host[:port]" for http, https, ws, wss and ftp (and for a blob
    // address wrapping one of http/https); "null" for every other address.
    std::string origin() const;

    // Lower case, without the colon ("https").
    const std::string& scheme() const { return scheme_; }
    // The scheme with its colon ("https:").
    std::string protocol() const { return scheme_ + ':'; }
    const std::string& username() const { return username_; }
    const std::string& password() const { return password_; }

    bool has_host() const { return host_.has_value(); }
    // The serialised host: a lower-case ASCII domain, a dotted IPv4 address, an
    // IPv6 address in brackets, or an opaque host; "" when there is none.
    std::string hostname() const { return host_.value_or(std::string()); }
    // hostname() followed by ":port" when the address has a non-default port.
    std::string host() const;
    // The port as digits; "" when absent or the scheme's default.
    std::string port() const;
    std::optional<std::uint16_t> port_number() const { return port_; }

    std::string pathname() const;
    // "" or "?" followed by the query.
    std::string search() const;
    // "" or "#" followed by the fragment.
    std::string hash() const;

    // http, https, ws, wss, ftp and file.
    bool is_special() const;
    // An address such as "mailto:a@b" whose path is one opaque text.
    bool has_opaque_path() const { return opaque_path_.has_value(); }

private:
    friend class Parser;

    std::string scheme_;
    std::string username_;
    std::string password_;
    std::optional<std::string> host_;
    std::optional<std::uint16_t> port_;
    std::optional<std::string> opaque_path_;
    std::vector<std::string> path_;
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;
};

// Either a parsed address or the reason it could not be parsed.
class ParseResult {
public:
    ParseResult(Url url) : value_(std::move(url)) {}
    ParseResult(ParseError error) : value_(std::move(error)) {}

    bool ok() const { return std::holds_alternative<Url>(value_); }
    explicit operator bool() const { return ok(); }

    const Url& value() const { return std::get<Url>(value_); }
    const Url& operator*() const { return value(); }
    const Url* operator->() const { return &value(); }
    const ParseError& error() const { return std::get<ParseError>(value_); }

private:
    std::variant<Url, ParseError> value_;
};

// Parses `input` (UTF-8; invalid sequences read as U+FFFD) as an absolute
// address, or relative to `base`.
ParseResult parse(std::string_view input);
ParseResult parse(std::string_view input, const Url& base);
// The base is parsed first; a base that fails answers "invalid base URL".
ParseResult parse(std::string_view input, std::string_view base);

}  // namespace framework::url
