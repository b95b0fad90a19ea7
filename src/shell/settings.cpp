#include "shell/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <system_error>

#include <nlohmann/json.hpp>

namespace shell {

namespace {

constexpr std::string_view flag_key = "told_about_tray";
constexpr std::size_t max_nesting = 128;

// Follows the parse event by event, so that it can see what a finished document no longer
// shows: a repeated key, how deep the nesting went, and which value belongs to which member.
// Returning false from any event stops the parse and fails the read.
class SettingsReader {
public:
    using json = nlohmann::json;

    bool null() { return non_boolean(); }
    bool boolean(bool v) { return value(true, v); }
    bool number_integer(json::number_integer_t) { return non_boolean(); }
    bool number_unsigned(json::number_unsigned_t) { return non_boolean(); }
    bool number_float(json::number_float_t, const json::string_t&) { return non_boolean(); }
    bool string(json::string_t&) { return non_boolean(); }
    bool binary(json::binary_t&) { return false; }

    bool start_object(std::size_t) { return open(Container::object); }
    bool start_array(std::size_t) { return open(Container::array); }
    bool end_object() { return close(); }

    bool end_array() {
        if (depth_ == 1 && top_ == Container::array && elements_ == 0) {
            return false;
        }
        return close();
    }

    bool key(json::string_t& name) {
        // Only the outermost object's members belong to the record; keys inside ignored
        // values, repeated or not, are no concern of ours.
        if (depth_ == 1 && name == flag_key) {
            if (seen_flag_key_) {
                return false;
            }
            seen_flag_key_ = true;
            expecting_flag_ = true;
        }
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    Settings result() const { return Settings{flag_}; }

private:
    enum class Container { object, array };

    // Called for every value before it is counted into the nesting, so depth_ tells where
    // the value sits: 0 is the whole document, 1 a member or element of the outermost value.
    bool value(bool is_boolean, bool boolean_value) {
        if (depth_ == 0) {
            return false;  // a bare scalar is no record (containers never get here)
        }
        if (depth_ != 1) {
            return true;
        }
        if (top_ == Container::array) {
            if (elements_++ > 0 || !is_boolean) {
                return false;
            }
            flag_ = boolean_value;
            return true;
        }
        if (expecting_flag_) {
            expecting_flag_ = false;
            if (!is_boolean) {
                return false;
            }
            flag_ = boolean_value;
        }
        return true;
    }

    bool non_boolean() { return value(false, false); }

    bool open(Container kind) {
        if (depth_ == 0) {
            top_ = kind;
        } else if (!non_boolean()) {
            return false;
        }
        return ++depth_ <= max_nesting;
    }

    bool close() {
        --depth_;
        return true;
    }

    std::size_t depth_ = 0;
    Container top_ = Container::object;
    std::size_t elements_ = 0;
    bool seen_flag_key_ = false;
    bool expecting_flag_ = false;
    bool flag_ = false;
};

std::optional<Settings> parse_settings(const std::string& text) {
    // Where the JSON library is more lenient than a settings file may be: it skips a leading
    // byte-order mark, and it takes a NUL byte for the end of the input, so whatever follows
    // one (invalid UTF-8 included) would pass unseen. NUL belongs nowhere in JSON text.
    // Elsewhere it enforces UTF-8 itself: a non-ASCII byte outside a string is a syntax error,
    // and strings are checked strictly (no overlong forms, encoded surrogates or code points
    // above U+10FFFF).
    if (text.rfind("\xEF\xBB\xBF", 0) == 0 || text.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    SettingsReader reader;
    // Strict mode requires nothing but whitespace after the value; the library's whitespace
    // is exactly space, tab, line feed and carriage return, and comments stay off.
    if (!nlohmann::json::sax_parse(text, &reader, nlohmann::json::input_format_t::json,
                                   /*strict=*/true, /*ignore_comments=*/false)) {
        return std::nullopt;
    }
    return reader.result();
}

// Closes the descriptor when the read or write is over, whichever way it ends.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    /// Closes now and answers errno of a failed close, or 0.
    int close() {
        int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
    }

private:
    int fd_;
};

bool is_regular(int fd) {
    struct stat status;
    return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

// Opened without blocking, so that a FIFO or a device in the file's place cannot hold the
// start; only a regular file of at most the size limit is read, and nothing of a larger one.
std::optional<std::string> read_settings_file(const std::filesystem::path& path) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0) {
        return std::nullopt;
    }
    struct stat status;
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::uintmax_t>(status.st_size) > settings_size_limit) {
        return std::nullopt;
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;  // a read error: unreadable
        }
        if (n == 0) {
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(n));
        // The file may have grown since it was measured.
        if (text.size() > settings_size_limit) {
            return std::nullopt;
        }
    }
}

std::string describe_errno(const std::string& what, const std::filesystem::path& path, int error) {
    const auto reason = error != 0 ? std::generic_category().message(error) : "unknown error";
    return what + " " + path.string() + ": " + reason;
}

}  // namespace

std::optional<std::filesystem::path> settings_path(const std::optional<std::filesystem::path>& config_dir) {
    if (!config_dir) {
        return std::nullopt;
    }
    return *config_dir / "settings.json";
}

Settings load_settings(const std::optional<std::filesystem::path>& path) {
    if (!path) {
        return {};
    }
    try {
        const auto text = read_settings_file(*path);
        if (!text) {
            return {};
        }
        return parse_settings(*text).value_or(Settings{});
    } catch (const std::exception&) {
        // Out of memory, for one: still only a preference.
        return {};
    }
}

std::string write_settings(const Settings& settings) {
    const nlohmann::ordered_json record = {{flag_key, settings.told_about_tray}};
    return record.dump(2);
}

std::optional<std::string> save_settings(const std::filesystem::path& path, const std::string& text) {
    // Without blocking for the same reason as the read: this runs on the main thread, and
    // opening a FIFO for writing waits for a reader. Without one it fails at once (ENXIO).
    errno = 0;
    FileDescriptor file(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
    if (file.get() < 0) {
        return describe_errno("cannot open", path, errno);
    }
    if (!is_regular(file.get())) {
        return "cannot write " + path.string() + ": not a regular file";
    }
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(file.get(), text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return describe_errno("cannot write", path, errno);
        }
        written += static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write only when the file is closed.
    if (const int error = file.close(); error != 0) {
        return describe_errno("cannot write", path, error);
    }
    return std::nullopt;
}

void persist_settings(const std::optional<std::filesystem::path>& path, const Settings& settings) {
    if (!path) {
        return;
    }
    std::error_code ignored;
    std::filesystem::create_directories(path->parent_path(), ignored);
    (void)save_settings(*path, write_settings(settings));
}

}  // namespace shell
