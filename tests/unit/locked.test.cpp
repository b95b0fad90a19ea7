/*
 * Checks a lock that owns its value and hands out access through a holder, which releases the lock
 * when it goes out of scope. A holder left by an exception poisons the lock, and the next attempt
 * to take it ends the program with a message naming the lock. Exceptions caught while holding, or
 * already in flight when the lock is taken, do no harm. The poisoning cases run as death tests
 * because the process does not survive them.
 */
#include "framework/tasks/locked.h"

#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "shell/state.h"

namespace {

using framework::Locked;

TEST(Locked, SerialisesHoldersAcrossThreads) {
    Locked<long> counter(0);
    constexpr int threads = 8;
    constexpr int rounds = 20000;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (int i = 0; i < rounds; ++i) {
                // The holder lives to the end of the round, so read and write are one step;
                // separate lock() calls for each could lose counts. The total must be 8 * 20000 =
                // 160000.
                auto held = counter.lock();
                *held = *held + 1;
            }
        });
    }
    for (auto& worker : workers) {
        worker.join();
    }
    EXPECT_EQ(*counter.lock(), long{threads} * rounds);
}

TEST(Locked, ExceptionHandledWhileHeldDoesNotPoison) {
    Locked<int> value(1);
    {
        auto held = value.lock();
        // The try block lies inside the holder's scope, so the exception never passes the holder.
        try {
            throw std::runtime_error("handled here");
        } catch (const std::runtime_error&) {
            *held = 2;
        }
    }
    EXPECT_EQ(*value.lock(), 2);
}

// Cleanup code that runs during unwinding may use a lock normally; only a holder that is
// itself left by the exception poisons it.
TEST(Locked, LockUsedDuringUnwindingDoesNotPoison) {
    Locked<int> value(0);
    struct RecordsOnExit {
        Locked<int>& target;
        ~RecordsOnExit() { *target.lock() = 7; }
    };
    try {
        RecordsOnExit record{value};
        throw std::runtime_error("unwinding past the record");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(*value.lock(), 7);
}

TEST(LockedDeathTest, HolderLeftByExceptionPoisonsTheLock) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Locked<int> value(0, "the test lock");
            try {
                // Unwinding destroys the holder before the catch block is entered, so the lock is
                // already poisoned when it is taken again below.
                auto held = value.lock();
                *held = 1;
                throw std::runtime_error("failed half way");
            } catch (const std::runtime_error&) {
            }
            auto again = value.lock();
        },
        "the test lock is poisoned");
}

TEST(LockedDeathTest, PoisonFromAnotherThreadEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            shell::State state;
            std::thread worker([&] {
                // The exception must be caught inside the worker: one that left the thread
                // function would end the program at once, without the expected message.
                try {
                    auto held = state.settings.lock();
                    held->told_about_tray = true;
                    throw std::runtime_error("failed while holding settings");
                } catch (const std::runtime_error&) {
                }
            });
            worker.join();
            // The other lock is untouched.
            *state.quitting.lock() = true;
            auto settings = state.settings.lock();
        },
        "the settings lock is poisoned");
}

}  // namespace
