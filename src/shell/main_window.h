#pragma once
// The main window's life: how it is built, what it may show, and closing it to the tray.
#include <string>
#include <string_view>
#include <vector>

#include "framework/app.h"

namespace shell {

/// The one-time notice shown the first time the main window is closed.
inline constexpr std::string_view tray_notice_title = "Marlix Notes is still running";
inline constexpr std::string_view tray_notice_body =
    "Reminders still pop up. Open it from its icon, or press Ctrl+Alt+N for a quick note.";

/// True when an argument is exactly "--hidden", as the start-at-sign-in entry passes it.
bool starts_hidden(const std::vector<std::string>& args);

/// The main window as setup builds it; its navigation hook is `on_main_navigation`.
framework::WindowConfig main_window_config(framework::App& app, bool hidden);

/// Whether the main window may load `target` itself: the application's own pages, inline
/// documents, and http(s) pages on the local host.
bool is_own_page(const std::string& target);

/// The navigation hook of the main window: other addresses go to the system opener instead,
/// and the window stays on its page.
bool on_main_navigation(framework::App& app, const std::string& target);

/// Closing the main window only hides it, unless the program is quitting. The first close
/// ever records that the user was told and shows the notice.
void on_main_window_event(framework::App& app, framework::Window& window, framework::WindowEvent& event);

}  // namespace shell
