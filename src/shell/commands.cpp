/*
 * Answers the commands a page sends to the shell, chosen by name. Saving a file and signing in are
 * spawned on the app and take over the request and the resolver; the other commands run at once
 * and are answered before the handler returns. An argument error in those becomes a rejection
 * carrying its message.
 */
#include "shell/commands.h"

#include "framework/app.h"
#include "framework/bridge/command_args.h"
#include "shell/external_links.h"
#include "shell/save_file.h"
#include "shell/sign_in.h"
#include "shell/text.h"

namespace shell {
namespace {

using framework::App;
using framework::CommandArgs;
using framework::InvokeRequest;

// Both arguments are read before anything is shown, so an argument error leaves no notification
// behind. Attention is requested only while the main window exists and lacks focus.
void notify(App& app, const InvokeRequest& request) {
    CommandArgs args(request);
    auto title = args.string("title");
    auto body = args.string("body");
    // Failing to show it is not the page's concern; the answer stays null.
    (void)app.notifications().show(replace_nul(cut_code_points(title, notify_title_limit)),
                                   replace_nul(cut_code_points(body, notify_body_limit)));
    if (auto main = app.get_window("main"); main && !main->is_focused()) main->request_user_attention();
}

void open_external(App& app, const InvokeRequest& request) {
    auto text = CommandArgs(request).string("url");
    // A refused address returns quietly, so the page gets the same null answer as for an opened
    // one.
    if (!may_open_externally(text)) return;
    // The text as the page sent it, not the parser's form: the check only decides whether.
    (void)app.opener().open_url(text);
}

nlohmann::json app_info(const App& app) {
    return {{"version", app.context().identity.version}, {"platform", app.platform_name()}};
}

}  // namespace

bool invoke_handler(App& app, InvokeRequest request, framework::InvokeResolver resolver) {
    // Refers into request, so it must not be used once request has been moved; both spawning
    // branches return straight away.
    const std::string& command = request.command;
    if (command == "save_file") {
        app.spawn(save_file(app, std::move(request), std::move(resolver)));
        return true;
    }
    if (command == "sign_in") {
        app.spawn(sign_in(app, std::move(request), std::move(resolver)));
        return true;
    }
    try {
        if (command == "notify") {
            notify(app, request);
            resolver.resolve(nullptr);
        } else if (command == "open_external") {
            open_external(app, request);
            resolver.resolve(nullptr);
        } else if (command == "app_info") {
            resolver.resolve(app_info(app));
        } else if (command == "app_ready") {
            resolver.resolve(nullptr);
        } else {
            // An unknown command leaves the resolver unanswered, and false tells the caller so.
            return false;
        }
    } catch (const framework::ArgumentError& e) {
        resolver.reject(e.what());
    }
    return true;
}

}  // namespace shell
