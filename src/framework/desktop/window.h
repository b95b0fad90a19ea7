#pragma once
// Windows with a web view, as the shell sees them: built from a config, then driven through a
// handle. The backend implements the handle.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace framework {

class Window;

enum class WindowEventKind { close_requested, focused, unfocused, destroyed };

struct WindowEvent {
    WindowEventKind kind;
    bool focused = false;  // for focus changes
    /// For close_requested: set to keep the window open.
    bool prevent_close = false;
};

struct Size {
    int width = 0, height = 0;
    bool operator==(const Size&) const = default;
};

struct WindowConfig {
    std::string label;
    /// A page of the application ("index.html") or an absolute address.
    std::string url;
    std::string title;
    Size inner_size{800, 600};
    std::optional<Size> min_inner_size;
    bool visible = true;
    /// The web view's own drag-and-drop handling; off lets file drops reach the page.
    bool drag_drop = true;
    /// Asked before each top-level navigation; false cancels it.
    std::function<bool(const std::string& url)> on_navigation;
    /// Own storage, no page bridge: for windows that show pages of other sites.
    bool isolated = false;
    /// Placed at the centre of the screen it opens on.
    bool center = false;
};

class Window {
public:
    virtual ~Window() = default;
    virtual const std::string& label() const = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void unminimize() = 0;
    virtual void set_focus() = 0;
    virtual bool is_visible() const = 0;
    virtual bool is_focused() const = 0;
    virtual void close() = 0;
    virtual void set_title(const std::string& title) = 0;
    /// Asks the desktop to draw the user's eye to the window (the urgency hint on X11).
    virtual void request_user_attention() = 0;
    /// Sends an event to the page's listeners of `event`.
    virtual void emit(const std::string& event, const nlohmann::json& payload) = 0;
    virtual void on_event(std::function<void(Window&, WindowEvent&)> handler) = 0;
};

}  // namespace framework
