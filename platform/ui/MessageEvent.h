#pragma once
// The event a window message travels as (see MessageWindow.h). It needs only
// Qt's core library, so that a job without windows can post one to a target
// that the program set.
//
// Thread: any may post; the receiver's thread runs it.

#include "platform/ui/WinMessages.h"

#include <QEvent>

namespace ui {

/// The event of a sent or posted message.
class MessageEvent : public QEvent {
public:
    static QEvent::Type EventType();
    MessageEvent(win::UINT message, WPARAM wParam, LPARAM lParam);
    win::UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result = 0;
};

} // namespace ui
