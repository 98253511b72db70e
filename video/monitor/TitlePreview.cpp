/*
 * Plays one title object in the monitor by drawing a later position of it on each timer tick.
 * StartTitlePreview fills the single shared state and starts the timer, AdvanceTitlePreview turns
 * the frame count into a sample position, and StopTitlePreview ends the run and releases the
 * object if it is owned. The remembered file outlives a stop, so it also decides what the next
 * start does.
 */
#include "video/monitor/TitlePreview.h"

#include "engine/projects/ObjectRecords.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/services/VideoService.h"
#include "video/monitor/VideoMonitor.h"
#include "video/titles/TitleProjects.h"

#include <QCoreApplication>
#include <QString>
#include <QTimer>

#include <cmath>
#include <string>

namespace vistrel {

namespace {

    struct Preview {
        std::string lastFile;
        PlayListEntry* object = nullptr;
        bool owns = false;
        int frames = 0;
        QTimer* timer = nullptr;
    };

    Preview& State()
    {
        static Preview s_preview;
        return s_preview;
    }

    QTimer& Timer()
    {
        Preview& p = State();
        if (!p.timer) {
            p.timer = new QTimer(QCoreApplication::instance());
            QObject::connect(p.timer, &QTimer::timeout, [] { AdvanceTitlePreview(); });
        }
        return *p.timer;
    }

    void FreeOwned(Preview& p)
    {
        // The source is unlocked first because its track is read from the object that is freed
        // next. Clearing the pointer afterwards makes a second stop harmless and marks the preview
        // as not running.
        if (p.owns && p.object) {
            UnLockSample(p.object->sourceTrack);
            FreePlayListEntry(p.object);
        }
        p.object = nullptr;
        p.owns = false;
    }

} // namespace

void StartTitlePreview(PlayListEntry* object, bool ownsObject)
{
    Preview& p = State();
    if (p.timer && p.timer->isActive())
        StopTitlePreview();
    if (!object)
        return;
    std::string const file = TitleProjectPath(object->sourceProjekt);
    if (QString::fromStdString(file).compare(QString::fromStdString(p.lastFile), Qt::CaseInsensitive) == 0) {
        // The same title again: it stops instead.
        p.lastFile.clear();
        if (ownsObject) {
            UnLockSample(object->sourceTrack);
            FreePlayListEntry(object);
        }
        return;
    }
    p.lastFile = file;
    p.object = object;
    p.owns = ownsObject;
    p.frames = 0;
    double const fps = Video().ProgramFrameRate() > 0 ? Video().ProgramFrameRate() : 25.0;
    if (QCoreApplication::instance())
        Timer().start(int(std::lround(1000.0 / fps)));
}

void StopTitlePreview()
{
    Preview& p = State();
    if (p.timer)
        p.timer->stop();
    FreeOwned(p);
}

bool AdvanceTitlePreview()
{
    Preview& p = State();
    if (!p.object)
        return false;
    double const fps = Video().ProgramFrameRate() > 0 ? Video().ProgramFrameRate() : 25.0;
    int32_t const rate = p.object->sourceProjekt ? p.object->sourceProjekt->rate : 44100;
    // The position comes from the frame count, not from elapsed time, so late ticks slow the
    // preview but skip no frame. At 44100 samples and 25 frames a second, frame 10 lies at sample
    // 17640.
    int64_t const t = int64_t(std::floor(double(rate) * p.frames / fps + 0.5));
    // A position equal to the length is still drawn: an object of 44100 samples at 25 frames a
    // second shows frames 0 to 25 and stops on the tick after.
    if (int64_t(p.object->end) - p.object->start < t) {
        StopTitlePreview();
        return false;
    }
    ++p.frames;
    DrawObjectPreview(p.object, int32_t(t), 0);
    return true;
}

bool TitlePreviewRunning() { return State().object != nullptr; }

int TitlePreviewFrames() { return State().frames; }

} // namespace vistrel
