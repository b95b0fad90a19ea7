#include "shell/save_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "framework/bridge/command_args.h"
#include "framework/desktop/dialog.h"
#include "framework/tasks/main_thread.h"

namespace shell {
namespace {

std::string os_error(int code) {
    return std::system_category().message(code) + " (os error " + std::to_string(code) + ")";
}

}  // namespace

std::string clean_file_name(std::string_view name) {
    static constexpr std::string_view removed = "\\/:*?\"<>|";
    std::string out;
    out.reserve(name.size());
    // All nine are ASCII, so no byte of a multi-byte UTF-8 sequence can match.
    for (char c : name)
        if (removed.find(c) == std::string_view::npos) out += c;
    return out;
}

std::optional<std::string> write_whole_file(const std::filesystem::path& path,
                                            const std::vector<std::uint8_t>& bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return os_error(errno);
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            int code = errno;
            ::close(fd);
            return os_error(code);
        }
        written += static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write only here; it must not pass as saved.
    if (::close(fd) != 0 && errno != EINTR) return os_error(errno);
    return std::nullopt;
}

framework::Task<void> save_file(framework::App& app, framework::InvokeRequest request,
                                framework::InvokeResolver resolver) {
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::optional<std::string> refusal;
    try {
        framework::CommandArgs args(request);
        name = args.string("name");
        bytes = framework::take_bytes(request, "bytes");
    } catch (const framework::ArgumentError& e) {
        refusal = e.what();
    }
    // The decoded bytes are all that is needed from here on; the JSON form is many times larger.
    request.args = nullptr;
    if (refusal) {
        resolver.reject(*refusal);
        co_return;
    }

    // The jobs below are named lambdas: GCC 12 destroys a capturing lambda written inside a
    // co_await expression twice.
    const std::string offered = clean_file_name(name);
    auto ask = [&app, &offered](std::function<void(std::optional<framework::SaveLocation>)> done) {
        app.dialog().save_file(offered, std::move(done));
    };
    std::optional<framework::SaveLocation> chosen;
    try {
        chosen = co_await framework::main_thread_callback<std::optional<framework::SaveLocation>>(app, ask);
    } catch (const std::exception& e) {
        refusal = e.what();
    }
    if (refusal) {
        resolver.reject(*refusal);
        co_return;
    }
    if (!chosen) {
        resolver.resolve(nullptr);
        co_return;
    }
    if (!chosen->path) {
        resolver.reject("URL is not a valid path");
        co_return;
    }

    const std::filesystem::path path = *chosen->path;
    auto write = [&path, &bytes] { return write_whole_file(path, bytes); };
    std::optional<std::string> failure;
    try {
        failure = co_await framework::App::run_blocking(write);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (failure)
        resolver.reject(*failure);
    else
        resolver.resolve(nullptr);
}

}  // namespace shell
