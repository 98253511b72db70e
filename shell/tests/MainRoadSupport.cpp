#include "shell/tests/MainRoadSupport.h"

#include "audio/ArrangementMixer.h"
#include "audio/MixUnit.h"
#include "audio/ObjectRendering.h"
#include "audio/PlaybackUnit.h"
#include "engine/projects/ProjektInfo.h"
#include "platform/testing/TestMain.h"
#include "shell/arranger/ArrangerView.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <cstring>

namespace vistrel::testing {

bool DropFiles(shell::CRud4View& view, const std::vector<std::string>& paths)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const std::string& path : paths)
        urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path)));
    data.setUrls(urls);
    const QPoint centre = view.rect().center();
    QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(centre), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &drop);
    return drop.isAccepted();
}

std::vector<int16_t> SoxSamples(const std::string& path)
{
    std::string raw;
    if (RunProgram({ "sox", path, "-t", "s16", "-c", "2", "-" }, &raw) != 0)
        return {};
    std::vector<int16_t> samples(raw.size() / 2);
    std::memcpy(samples.data(), raw.data(), samples.size() * 2);
    return samples;
}

std::vector<int16_t> OfflineMix(ProjektInfo* project, int32_t from, int32_t to)
{
    struct Restore {
        ProjektInfo* project;
        BlockRange marked;
        ~Restore()
        {
            project->markedRange = marked;
            ReleaseMixReadPointers();
        }
    } const restore { project, project->markedRange };
    project->markedRange.start = from;
    project->markedRange.end = to;
    constexpr int32_t kFrames = 4096;
    std::vector<int16_t> output(2 * kFrames), trackBuffer(2 * kFrames), objectBuffer(2 * kFrames);
    MixUnit unit {};
    unit.project = project;
    unit.framesPerBuffer = kFrames;
    unit.bufferBytes = 4 * kFrames;
    unit.playMode = kPlayModeStopAtStart;
    unit.position = from;
    unit.rangeStart = from;
    unit.rangeEnd = to;
    unit.ring[0] = output.data();
    unit.trackBuffer = trackBuffer.data();
    unit.objectBuffer = objectBuffer.data();
    std::vector<int16_t> all;
    while (int32_t(all.size() / 2) < to - from) {
        if (MixArrangementBuffer(&unit, -1) != 1)
            return {};
        all.insert(all.end(), output.begin(), output.end());
    }
    all.resize(size_t(2 * (to - from)));
    return all;
}

}  // namespace vistrel::testing
