// The parts of a parsed address, serialised as Node's `URL` getters answer them.
#include "framework/url/url.h"

#include "framework/url/special_schemes.h"

namespace framework::url {

// Keeps a present but empty query or fragment as a bare '?' or '#', whereas search() and hash()
// answer "" for both the empty and the absent case.
std::string Url::href() const {
    std::string out = scheme_ + ':';
    if (host_) {
        out += "//";
        if (!username_.empty() || !password_.empty()) {
            out += username_;
            // The colon belongs to the password, so a password without a user name gives ":pw@".
            if (!password_.empty()) out += ':' + password_;
            out += '@';
        }
        out += *host_;
        if (port_) out += ':' + std::to_string(*port_);
    } else if (!opaque_path_ && path_.size() > 1 && path_[0].empty()) {
        // Without it "web+x:/.//p" would read back with "p" as its host.
        out += "/.";
    }
    out += pathname();
    if (query_) out += '?' + *query_;
    if (fragment_) out += '#' + *fragment_;
    return out;
}

std::string Url::origin() const {
    if (scheme_ == "blob") {
        // The wrapped address is the blob's path. Only an http or https inner address is asked for
        // its origin, so the recursion stops after one level.
        const ParseResult inner = parse(pathname());
        if (inner && (inner->scheme() == "http" || inner->scheme() == "https")) return inner->origin();
        return "null";
    }
    if (!is_special() || scheme_ == "file") return "null";
    return protocol() + "//" + host();
}

std::string Url::host() const {
    if (!host_) return std::string();
    return port_ ? *host_ + ':' + std::to_string(*port_) : *host_;
}

std::string Url::port() const { return port_ ? std::to_string(*port_) : std::string(); }

// Each segment brings its own leading slash: no segments give "", one empty segment gives "/".
std::string Url::pathname() const {
    if (opaque_path_) return *opaque_path_;
    std::string out;
    for (const std::string& segment : path_) out += '/' + segment;
    return out;
}

std::string Url::search() const { return (query_ && !query_->empty()) ? '?' + *query_ : std::string(); }

std::string Url::hash() const {
    return (fragment_ && !fragment_->empty()) ? '#' + *fragment_ : std::string();
}

bool Url::is_special() const { return is_special_scheme(scheme_); }

}  // namespace framework::url
