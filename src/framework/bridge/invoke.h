#pragma once
// A command call from a page and the one answer it gets.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace framework {

class App;

struct InvokeRequest {
    std::string command;
    nlohmann::json args = nlohmann::json::object();
    std::string window_label;
    /// The page sent raw bytes (an ArrayBuffer or typed array) instead of an argument object;
    /// they are in `bytes`, `args` is empty and named arguments cannot be read.
    bool bytes_payload = false;
    std::vector<std::uint8_t> bytes;
};

/// The refusal of a call whose every resolver went without answering.
inline constexpr std::string_view unanswered_call_error = "the command ended without an answer";

/// Delivers the answer of one call: a JSON value, or an error text. Every call is answered,
/// once: copies share one answer, so whichever copy answers first wins and the rest are
/// ignored; and when the last copy goes without having answered (a handler that dropped the
/// call, a task that ended early), the call is refused with `unanswered_call_error`, so no
/// page promise waits forever. Any thread may answer, and the last copy may go on any thread;
/// the backend hands the answer to the main thread.
class InvokeResolver {
public:
    using Reply = std::function<void(bool ok, nlohmann::json value)>;
    explicit InvokeResolver(Reply reply) : shared_(std::make_shared<Shared>(std::move(reply))) {}

    void resolve(nlohmann::json value) const { answer(true, std::move(value)); }
    void reject(const std::string& error) const { answer(false, error); }
    /// How often the call was answered, the ignored answers included: a dispatcher that
    /// answers twice has a fault even though the page sees only the first answer.
    int answers_given() const { return shared_->given.load(); }

private:
    struct Shared {
        explicit Shared(Reply r) : reply(std::move(r)) {}
        ~Shared() {
            if (!answered.exchange(true)) reply(false, std::string(unanswered_call_error));
        }
        Shared(const Shared&) = delete;
        Shared& operator=(const Shared&) = delete;
        Reply reply;
        std::atomic<bool> answered{false};
        std::atomic<int> given{0};
    };
    void answer(bool ok, nlohmann::json value) const {
        ++shared_->given;
        if (!shared_->answered.exchange(true)) shared_->reply(ok, std::move(value));
    }
    std::shared_ptr<Shared> shared_;
};

/// The command dispatcher: answers whether it took the call. A call it leaves untaken is
/// refused by the framework with "Command <name> not found".
using InvokeHandler = std::function<bool(App&, InvokeRequest, InvokeResolver)>;

}  // namespace framework
