#pragma once

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <utility>

namespace framework {

/// A value that can be reached only while its mutex is held.
///
/// When code leaves a guard by an exception, the value may be half-changed. The lock is then
/// poisoned, and every later `lock()` ends the program with a message instead of handing out a
/// value nobody can trust.
template <typename T>
class Locked {
public:
    class Guard {
    public:
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

        ~Guard() {
            // Comparing counts, not testing for "any" exception, keeps a guard that is used
            // normally inside a destructor during some other unwinding from poisoning the lock.
            if (std::uncaught_exceptions() > exceptions_at_entry_) {
                owner_.poisoned_ = true;
            }
        }

        T& operator*() const noexcept { return owner_.value_; }
        T* operator->() const noexcept { return &owner_.value_; }

    private:
        friend class Locked;

        explicit Guard(Locked& owner)
            : owner_(owner), hold_(owner.mutex_), exceptions_at_entry_(std::uncaught_exceptions()) {
            if (owner_.poisoned_) {
                end_program_poisoned(owner_.name_);
            }
        }

        Locked& owner_;
        std::unique_lock<std::mutex> hold_;
        int exceptions_at_entry_;
    };

    /// `name` appears in the message that ends the program if the lock is ever poisoned.
    explicit Locked(T value = T{}, const char* name = "a lock") : value_(std::move(value)), name_(name) {}

    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

    /// Blocks until the value is free. The value stays locked for the life of the guard.
    [[nodiscard]] Guard lock() { return Guard(*this); }

private:
    [[noreturn]] static void end_program_poisoned(const char* name) {
        std::fprintf(stderr, "fatal: %s is poisoned: an earlier holder failed while holding it\n", name);
        std::fflush(stderr);
        std::abort();
    }

    std::mutex mutex_;
    bool poisoned_ = false;  // read and written only while mutex_ is held
    T value_;
    const char* name_;
};

}  // namespace framework
