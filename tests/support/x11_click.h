#pragma once

// A left click that comes through the X server as a person's does: press and
// release are queued there together, so the release already waits while the
// press is handled. (QTest hands a widget its press and then its release,
// each handled to the end before the next is made.) The window tests alone
// use it; they run on a real X server.

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

namespace vorlinex::test {

inline void clickThroughXServer(QWidget *widget)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11->connection();
    QWidget *top = widget->window();
    const auto target = static_cast<xcb_window_t>(top->winId());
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

} // namespace vorlinex::test
