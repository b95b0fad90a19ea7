#pragma once
// An unbounded channel with one receiving end and one movable sending end. The receiver's
// wait ends with a message, or with nothing once the sender is gone.
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace framework {

template <class T>
class Channel {
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<T> messages;
        bool sender_alive = true;
        bool receiver_alive = true;
    };

public:
    class Sender {
    public:
        explicit Sender(std::shared_ptr<State> state) : state_(std::move(state)) {}
        Sender(Sender&&) noexcept = default;
        Sender& operator=(Sender&& other) noexcept {
            if (this != &other) {
                close();
                state_ = std::move(other.state_);
            }
            return *this;
        }
        ~Sender() { close(); }

        /// Never blocks. False when the receiver is gone (the message is dropped).
        bool send(T message) {
            std::lock_guard lock(state_->mutex);
            if (!state_->receiver_alive) return false;
            state_->messages.push_back(std::move(message));
            state_->changed.notify_all();
            return true;
        }

    private:
        void close() {
            if (!state_) return;
            std::lock_guard lock(state_->mutex);
            state_->sender_alive = false;
            state_->changed.notify_all();
        }
        std::shared_ptr<State> state_;
    };

    class Receiver {
    public:
        explicit Receiver(std::shared_ptr<State> state) : state_(std::move(state)) {}
        Receiver(Receiver&&) noexcept = default;
        Receiver& operator=(Receiver&&) noexcept = default;
        ~Receiver() {
            if (!state_) return;
            std::lock_guard lock(state_->mutex);
            state_->receiver_alive = false;
        }

        /// Blocks until a message arrives (answered) or the sender is gone with none left.
        std::optional<T> receive() {
            std::unique_lock lock(state_->mutex);
            state_->changed.wait(lock, [&] { return !state_->messages.empty() || !state_->sender_alive; });
            if (state_->messages.empty()) return std::nullopt;
            T message = std::move(state_->messages.front());
            state_->messages.pop_front();
            return message;
        }

    private:
        std::shared_ptr<State> state_;
    };

    static std::pair<Sender, Receiver> make() {
        auto state = std::make_shared<State>();
        return {Sender(state), Receiver(state)};
    }
};

}  // namespace framework
