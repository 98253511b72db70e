#pragma once
// The mouse on a view as a hand works it, for the whole-program tests of
// the arranger and its editors: single events, clicks, double clicks and
// drags in steps, and the point inside an object on a timeline view.

#include "editing/RangesTrackViews.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/samples/SampleInfo.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPoint>
#include <QTest>
#include <QWidget>

#include <cstdint>
#include <functional>

namespace vistrel::testing {

// Sends `view` one mouse event at `at` with the buttons `held` (after the
// event): the left button's, except for a move, which has none.
inline void Mouse(
    QWidget* view, QEvent::Type type, QPoint at, Qt::MouseButtons held, Qt::KeyboardModifiers modifiers = {})
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), QPointF(view->mapToGlobal(at)), button, held, modifiers);
    QCoreApplication::sendEvent(view, &event);
}

// The same with the left button named as the event's button even on a move.
inline void LeftButtonMouse(QWidget* view, QEvent::Type type, QPoint at, Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(at), QPointF(view->mapToGlobal(at)), Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &event);
}

// A left click at `at`: press and release.
inline void Click(QWidget* view, QPoint at)
{
    Mouse(view, QEvent::MouseButtonPress, at, Qt::LeftButton);
    Mouse(view, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

// A left click, then the program handles what it set off.
inline void ClickHandled(QWidget* view, QPoint at)
{
    Click(view, at);
    QCoreApplication::processEvents();
}

// A left double click at `at`: press, release, double click, release.
inline void DoubleClick(QWidget* view, QPoint at)
{
    Click(view, at);
    Mouse(view, QEvent::MouseButtonDblClick, at, Qt::LeftButton);
    Mouse(view, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

// A double click, then the program handles what it set off.
inline void DoubleClickHandled(QWidget* view, QPoint at)
{
    DoubleClick(view, at);
    QCoreApplication::processEvents();
}

// A left click through QTest (with `keys` held).
inline void LeftClick(QWidget* widget, QPoint at, Qt::KeyboardModifiers keys = Qt::NoModifier)
{
    QTest::mouseClick(widget, Qt::LeftButton, keys, at);
}

// Press, three steps and a release, as a hand moves, with `keys` held;
// `during` runs before the release.
inline void Drag(QWidget* view, QPoint from, QPoint to, Qt::KeyboardModifiers keys = Qt::NoModifier,
    const std::function<void()>& during = {})
{
    Mouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton, keys);
    const QPoint step = (to - from) / 3;
    Mouse(view, QEvent::MouseMove, from + step, Qt::LeftButton, keys);
    Mouse(view, QEvent::MouseMove, from + 2 * step, Qt::LeftButton, keys);
    Mouse(view, QEvent::MouseMove, to, Qt::LeftButton, keys);
    if (during)
        during();
    Mouse(view, QEvent::MouseButtonRelease, to, Qt::NoButton, keys);
}

// A point inside `object` on the first view of `track`: its middle in time,
// a quarter down the view.
inline QPoint InsideOf(SampleInfo* track, const PlayListEntry* object)
{
    const int32_t* v = track->views[0];
    const int32_t mid = object->start + (object->end - object->start) / 2;
    return { v[kViewLeft]
            + int(int64_t(mid - v[kViewFirstSample]) * v[kViewWidth] / (v[kViewRightSample] - v[kViewFirstSample])),
        v[kViewTop] + v[kViewHeight] / 4 };
}

} // namespace vistrel::testing
