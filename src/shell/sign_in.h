#pragma once
// The "sign_in" command: the account service's pages in a window of their own, and the
// loopback redirect caught there before it is ever loaded.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "context/build_settings.h"
#include "framework/app.h"
#include "framework/tasks/channel.h"
#include "framework/tasks/locked.h"
#include "framework/tasks/task.h"
#include "framework/url/url.h"

namespace shell {

/// The redirect address the client puts in its sign-in request; nothing listens on it.
inline constexpr std::string_view sign_in_redirect_prefix = "http://127.0.0.1:53683/callback";
inline constexpr const char* sign_in_cancelled = "Sign-in was cancelled.";
inline constexpr const char* not_marlix_id = "That sign-in address isn't Marlix ID.";
inline constexpr const char* sign_in_window_label = "signin";

/// Success carries the redirect address, failure an error text.
struct SignInResult {
    bool ok = false;
    std::string text;
    bool operator==(const SignInResult&) const = default;
};

using SignInChannel = framework::Channel<SignInResult>;

/// One call's sending end, shared by the task, the navigation hook and the window-event hook.
/// Whoever reports first takes the sender out, so a call gets one result at most.
struct SignInSlot {
    explicit SignInSlot(SignInChannel::Sender sender) : sender(std::move(sender), "the sign-in slot lock") {}
    framework::Locked<std::optional<SignInChannel::Sender>> sender;
};

/// True for an https address on the account service's host or on a name under the maker's
/// domain (not the bare domain). Port, credentials, path, query and fragment do not count.
bool is_account_address(const framework::url::Url& address, const context::BuildSettings& settings);

/// Asked before every navigation of the sign-in window; answers whether it may go ahead.
bool on_sign_in_navigation(framework::App& app, const std::shared_ptr<SignInSlot>& slot,
                           const std::string& target);

/// Every event of the sign-in window; only its destruction counts.
void on_sign_in_window_event(SignInSlot& slot, const framework::WindowEvent& event);

/// Waits, with no time limit, for the call's one result; a channel closed without one is a
/// cancelled sign-in.
SignInResult wait_for_sign_in(SignInChannel::Receiver receiver);

/// Closes the window labelled "signin", as it is when the task runs.
framework::Task<void> close_sign_in_window(framework::App& app);

/// The command, as a task on the async runtime.
framework::Task<void> sign_in(framework::App& app, framework::InvokeRequest request,
                              framework::InvokeResolver resolver);

}  // namespace shell
