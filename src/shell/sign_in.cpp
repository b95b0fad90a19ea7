#include "shell/sign_in.h"

#include "framework/bridge/command_args.h"
#include "framework/tasks/main_thread.h"

namespace shell {
namespace {

using framework::App;

// Takes the sender out under the lock and sends on it; a slot already emptied reports nothing.
void report(SignInSlot& slot, SignInResult result) {
    auto sender = slot.sender.lock();
    if (!*sender) return;
    // A receiver that is gone leaves nobody to tell; that is not an error.
    (void)(*sender)->send(std::move(result));
    sender->reset();
}

bool may_load_itself(const std::string& scheme) {
    return scheme == "https" || scheme == "about" || scheme == "data" || scheme == "blob";
}

framework::WindowConfig sign_in_window(App& app, const std::string& address,
                                       const std::shared_ptr<SignInSlot>& slot) {
    framework::WindowConfig config;
    config.label = sign_in_window_label;
    config.url = address;
    config.title = "Sign in to Marlix Notes";
    config.inner_size = {480, 720};
    config.center = true;
    config.isolated = true;
    config.on_navigation = [&app, slot](const std::string& target) {
        return on_sign_in_navigation(app, slot, target);
    };
    return config;
}

// Steps on the main thread: close an earlier sign-in window, open this call's one. Answers the
// framework's error text when the window cannot be made.
std::optional<std::string> open_sign_in_window(App& app, const std::string& address,
                                               const std::shared_ptr<SignInSlot>& slot) {
    if (auto earlier = app.get_window(sign_in_window_label)) earlier->close();
    std::shared_ptr<framework::Window> window;
    try {
        window = app.create_window(sign_in_window(app, address, slot));
    } catch (const std::exception& e) {
        return std::string(e.what());
    }
    window->on_event(
        [slot](framework::Window&, framework::WindowEvent& event) { on_sign_in_window_event(*slot, event); });
    return std::nullopt;
}

}  // namespace

bool is_account_address(const framework::url::Url& address, const context::BuildSettings& settings) {
    if (address.scheme() != "https" || !address.has_host()) return false;
    const std::string hostname = address.hostname();
    // A configured host with a port (a development service) must match with its port.
    const std::string& account = settings.account_host;
    bool configured_with_port =
        !account.empty() && account.front() != '[' && account.find(':') != std::string::npos;
    if (!account.empty() && (configured_with_port ? address.host() : hostname) == account) return true;
    const std::string suffix = "." + settings.maker_domain;
    return !settings.maker_domain.empty() && hostname.size() > suffix.size() && hostname.ends_with(suffix);
}

bool on_sign_in_navigation(App& app, const std::shared_ptr<SignInSlot>& slot, const std::string& target) {
    if (target.starts_with(sign_in_redirect_prefix)) {
        report(*slot, {true, target});
        app.spawn(close_sign_in_window(app));
        // Never loaded: nothing may reach the loopback port.
        return false;
    }
    auto parsed = framework::url::parse(target);
    if (!parsed) return false;
    if (may_load_itself(parsed->scheme())) return true;
    (void)app.opener().open_url(target);
    return false;
}

void on_sign_in_window_event(SignInSlot& slot, const framework::WindowEvent& event) {
    if (event.kind == framework::WindowEventKind::destroyed) report(slot, {false, sign_in_cancelled});
}

SignInResult wait_for_sign_in(SignInChannel::Receiver receiver) {
    if (auto result = receiver.receive()) return std::move(*result);
    return {false, sign_in_cancelled};
}

// The jobs handed to co_await below are named lambdas: GCC 12 destroys a capturing lambda
// written inside a co_await expression twice.

framework::Task<void> close_sign_in_window(App& app) {
    auto close = [&app] {
        if (auto window = app.get_window(sign_in_window_label)) window->close();
    };
    co_await framework::on_main_thread(app, close);
}

framework::Task<void> sign_in(App& app, framework::InvokeRequest request,
                              framework::InvokeResolver resolver) {
    std::optional<std::string> refusal;
    std::string address;
    try {
        auto text = framework::CommandArgs(request).string("url");
        auto parsed = framework::url::parse(text);
        if (!parsed)
            refusal = parsed.error().message;
        else if (!is_account_address(*parsed, context::build_settings()))
            refusal = not_marlix_id;
        else
            address = parsed->href();  // what was checked is what is loaded
    } catch (const framework::ArgumentError& e) {
        refusal = e.what();
    }
    if (refusal) {
        resolver.reject(*refusal);
        co_return;
    }

    auto channel = SignInChannel::make();
    SignInChannel::Receiver receiver = std::move(channel.second);
    auto slot = std::make_shared<SignInSlot>(std::move(channel.first));
    std::optional<std::string> failure;
    try {
        auto open = [&app, &address, &slot] { return open_sign_in_window(app, address, slot); };
        failure = co_await framework::on_main_thread(app, open);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    // From here on only the window's hooks hold the slot, so a window that goes without
    // reporting closes the channel and the wait still ends.
    slot.reset();
    if (failure) {
        resolver.reject(*failure);
        co_return;
    }

    auto wait = [&receiver] { return wait_for_sign_in(std::move(receiver)); };
    SignInResult result;
    try {
        result = co_await App::run_blocking(wait);
    } catch (const std::exception& e) {
        result = {false, e.what()};
    }
    if (result.ok)
        resolver.resolve(result.text);
    else
        resolver.reject(result.text);
}

}  // namespace shell
