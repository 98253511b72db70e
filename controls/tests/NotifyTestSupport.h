#pragma once
// A window that records the messages its controls send and post to it, and
// mouse events delivered the way the window system delivers them.

#include "platform/testing/Deadline.h"
#include "platform/ui/MessageWindow.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMouseEvent>
#include <QWidget>

#include <vector>

namespace vistrel::testing {

struct Message {
    win::UINT message;
    ui::WPARAM wParam;
    ui::LPARAM lParam;
};

class RecordingWindow : public ui::MessageWindow<QWidget> {
public:
    RecordingWindow() { resize(320, 200); }
    ui::LRESULT WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override
    {
        if (message == ui::WM_COMMAND || message == ui::WM_HSCROLL || message == ui::WM_VSCROLL
            || message >= ui::WM_USER || message == ui::WM_LBUTTONUP || message == ui::WM_LBUTTONDBLCLK)
            if (recording)
                messages.push_back({ message, wParam, lParam });
        if (message == ui::WM_COMMAND)
            return 0;
        return MessageWindow<QWidget>::WindowProc(message, wParam, lParam);
    }
    std::vector<Message> Of(win::UINT message) const
    {
        std::vector<Message> out;
        for (const Message& m : messages)
            if (m.message == message)
                out.push_back(m);
        return out;
    }
    std::vector<Message> messages;
    bool recording = true;
};

inline void SendMouse(QWidget& w, QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(local), QPointF(w.mapToGlobal(local)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &event);
}
inline void Press(QWidget& w, QPoint p) { SendMouse(w, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton); }
inline void DragTo(QWidget& w, QPoint p) { SendMouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton); }
inline void Hover(QWidget& w, QPoint p) { SendMouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton); }
inline void ReleaseAt(QWidget& w, QPoint p) { SendMouse(w, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton); }

/// Runs the event loop, waiting on events, until `done` holds or the
/// deadline passes (a safety net, not a measure). True when it holds.
template <class Predicate>
bool WaitForEvents(Predicate done, int deadlineMs = kStateDeadlineMs)
{
    QDeadlineTimer deadline(deadlineMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

}  // namespace vistrel::testing
