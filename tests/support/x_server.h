#pragma once

// What the window tests ask of the X server itself, past Qt: a click that
// comes as a person's does, and how its top-level windows are stacked. The
// window tests alone use it; they run on a real X server.

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace vorlinex::test {

// A left click in the widget's middle: press and release are queued at the
// X server together, so the release already waits while the press is
// handled. (QTest hands a widget its press and then its release, each
// handled to the end before the next is made.)
inline void clickThroughXServer(QWidget *widget)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11->connection();
    QWidget *top = widget->window();
    const auto target = static_cast<xcb_window_t>(top->windowHandle()->winId());
    const QPoint centre = widget->rect().center();
    const QPoint inWindow = widget->mapTo(top, centre);
    const QPoint onScreen = widget->mapToGlobal(centre);
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    for (const bool press : {true, false}) {
        xcb_button_press_event_t event{};
        event.response_type = press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE;
        event.detail = XCB_BUTTON_INDEX_1;
        event.time = XCB_CURRENT_TIME;
        event.root = screen->root;
        event.event = target;
        event.child = XCB_NONE;
        event.root_x = static_cast<int16_t>(onScreen.x());
        event.root_y = static_cast<int16_t>(onScreen.y());
        event.event_x = static_cast<int16_t>(inWindow.x());
        event.event_y = static_cast<int16_t>(inWindow.y());
        // The buttons held before the event: none for the press, the first for its release.
        event.state = press ? 0 : XCB_BUTTON_MASK_1;
        event.same_screen = 1;
        // No event mask: the X server hands the event to the window's own client, this process.
        xcb_send_event(connection, false, target, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    }
    xcb_flush(connection);
}

namespace detail {

struct FreeReply {
    void operator()(void *reply) const { std::free(reply); }
};
using TreeReply = std::unique_ptr<xcb_query_tree_reply_t, FreeReply>;

inline TreeReply queryTree(xcb_connection_t *connection, xcb_window_t window)
{
    return TreeReply(xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
}

// The child of the root that holds the window: the window itself on a bare
// X server, the frame a window manager put it in.
inline xcb_window_t topLevelOf(xcb_connection_t *connection, xcb_window_t window)
{
    for (TreeReply tree = queryTree(connection, window); tree; tree = queryTree(connection, window)) {
        if (tree->parent == tree->root)
            return window;
        window = tree->parent;
    }
    return XCB_NONE;
}

} // namespace detail

// Whether the upper widget's window is stacked above the lower one's.
inline bool stackedAbove(const QWidget *upper, const QWidget *lower)
{
    xcb_connection_t *connection = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    // The window's own X window: QWidget::winId() may name one the widget had before its flags changed.
    const auto xWindow = [](const QWidget *widget) {
        const QWindow *handle = widget->window()->windowHandle();
        return handle ? static_cast<xcb_window_t>(handle->winId()) : XCB_NONE;
    };
    const xcb_window_t up = detail::topLevelOf(connection, xWindow(upper));
    const xcb_window_t down = detail::topLevelOf(connection, xWindow(lower));
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const detail::TreeReply tree = detail::queryTree(connection, screen->root);
    if (!tree || up == XCB_NONE || down == XCB_NONE)
        return false;
    // The root's children come bottom first.
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    int upIndex = -1;
    int downIndex = -1;
    for (int i = 0; i < count; ++i) {
        if (children[i] == up)
            upIndex = i;
        if (children[i] == down)
            downIndex = i;
    }
    return upIndex >= 0 && downIndex >= 0 && upIndex > downIndex;
}

} // namespace vorlinex::test
