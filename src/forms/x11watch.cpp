/*
 * Filters raw XCB events before Qt handles them. FocusIn events and _NET_ACTIVE_WINDOW client
 * messages for a created top-level widget that is now hidden are swallowed. A DestroyNotify for
 * such a widget queues a close of it. Both paths map an X window id back to a widget through
 * topLevelWithWinId, and the atom is looked up once per run. watchX11Events does nothing until the
 * application object exists; once the filter is installed, later calls do nothing.
 */
#include "x11watch.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <xcb/xcb.h>

namespace forms {

namespace {

// Only widgets whose native window has been created are compared, so an id that no top-level
// widget owns yields null.
QWidget *topLevelWithWinId(xcb_window_t id)
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows)
        if (w->testAttribute(Qt::WA_WState_Created) && w->internalWinId() == WId(id))
            return w;
    return nullptr;
}

xcb_atom_t netActiveWindow()
{
    // The static lambda runs once. Without an X11 native interface the atom stays XCB_ATOM_NONE
    // for the whole run.
    static xcb_atom_t atom = [] {
        auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11)
            return xcb_atom_t(XCB_ATOM_NONE);
        xcb_connection_t *c = x11->connection();
        static const char name[] = "_NET_ACTIVE_WINDOW";
        // sizeof name - 1 leaves out the terminating NUL.
        xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, false, sizeof name - 1, name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }();
    return atom;
}

bool hidden(xcb_window_t id)
{
    QWidget *w = topLevelWithWinId(id);
    return w && !w->isVisible();
}

class X11Watch : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // The 0x7f mask clears the bit XCB sets on events sent by another client, so synthetic
        // events match the same cases.
        switch (event->response_type & 0x7f) {
        case XCB_FOCUS_IN:
            return hidden(reinterpret_cast<const xcb_focus_in_event_t *>(event)->event);
        case XCB_CLIENT_MESSAGE: {
            // Qt takes this message for a focus-in as well.
            const auto *request = reinterpret_cast<const xcb_client_message_event_t *>(event);
            // Testing XCB_ATOM_NONE first keeps a failed atom lookup from matching messages of
            // type NONE.
            return request->type != XCB_ATOM_NONE && request->type == netActiveWindow() && hidden(request->window);
        }
        case XCB_DESTROY_NOTIFY: {
            QWidget *w = topLevelWithWinId(reinterpret_cast<const xcb_destroy_notify_event_t *>(event)->window);
            // After Qt has seen the event through: the close may unload windows and end the loop.
            if (w)
                QTimer::singleShot(0, w, [w] { w->close(); });
            // The destroy event still goes on to Qt; only the close is added.
            return false;
        }
        default:
            return false;
        }
    }
};

} // namespace

void watchX11Events()
{
    static X11Watch *watch = nullptr;
    if (watch || !QCoreApplication::instance())
        return;
    watch = new X11Watch;
    QCoreApplication::instance()->installNativeEventFilter(watch);
}

} // namespace forms
