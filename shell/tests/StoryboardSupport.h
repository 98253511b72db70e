#pragma once
// What whole-program tests of the storyboard share: the slides of the
// first track, their names, a guard that lets the program close without
// asking, and a settled mouse drag on a view.

#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/Tracks.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPoint>
#include <QTest>
#include <QWidget>

#include <string>
#include <vector>

namespace vistrel::testing {

// The entries of the project's first track, in order.
inline std::vector<PlayListEntry*> Slides(ProjektInfo* project)
{
    std::vector<PlayListEntry*> out;
    for (PlayListEntry* e = FirstTrackEntry(FirstTrack(project)); e; e = NextEntry(e))
        out.push_back(e);
    return out;
}

// The slide names, with "|" between.
inline std::string SlideNames(ProjektInfo* project)
{
    std::string names;
    for (PlayListEntry* e : Slides(project))
        names += std::string(names.empty() ? "" : "|") + e->name;
    return names;
}

// However a look ends, the program closes without asking.
struct Unchanged {
    ProjektInfo* project;
    ~Unchanged()
    {
        if (project)
            project->changeCounter = 0;
    }
};

// Lets the program handle its events for `ms` milliseconds.
inline void Settle(int ms = 120)
{
    const QDeadlineTimer until(ms);
    while (!until.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// A slide dragged with the mouse from `from` to `to` of the view.
inline void DragOnView(QWidget* view, QPoint from, QPoint to)
{
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, from);
    const QPoint step = (to - from) / 4;
    for (int i = 1; i <= 3; ++i)
        QTest::mouseMove(view, from + i * step);
    QTest::mouseMove(view, to);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, to);
    Settle();
}

} // namespace vistrel::testing
