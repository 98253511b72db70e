#include "video/monitor/MediaPreview.h"

#include "engine/core/Messages.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "platform/ui/Requesters.h"

#include <QString>

#include <cmath>
#include <filesystem>

namespace vistrel {

namespace {

    constexpr int32_t kPreviewFramesPerSecond = 25;
    constexpr int32_t kDummySteps = 25;
    constexpr int32_t kWaveSteps = 15;
    constexpr long kNoPreviewObject = 2063;

} // namespace

int32_t TransitionPreviewSteps(const std::string& pluginFile, const PlayListEntry* object, int32_t sourceRate)
{
    if (object && sourceRate > 0) {
        double const seconds = (double(object->end) - object->start) / sourceRate;
        return std::max<int32_t>(1, int32_t(std::lround(seconds * kPreviewFramesPerSecond)));
    }
    QString const name = QString::fromStdString(std::filesystem::path(pluginFile).filename().string());
    return name.compare("wave.vfx", Qt::CaseInsensitive) == 0 ? kWaveSteps : kDummySteps;
}

int32_t RunTransitionPreview(int32_t steps, const PlayListEntry* object, const TransitionFrameDrawer& draw)
{
    if (steps <= 0 || !draw)
        return 0;
    int64_t const step = object ? std::llround((double(object->end) - object->start) / steps) : 0;
    int32_t drawn = 0;
    for (int32_t m = 0; m <= steps; ++m) {
        int64_t const position = object ? object->start + step * m : 0;
        ++drawn;
        if (!draw(m, int32_t(position)))
            break;
    }
    return drawn;
}

PlayListEntry* FindPreviewObject(ProjektInfo* project)
{
    if (!project)
        return nullptr;
    for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t))
        for (ListNode* n = FirstNode(&AsTrack(t)->playList); n; n = NextNode(n)) {
            PlayListEntry* e = AsEntry(n);
            if (!(e->flags & kEntrySelected) || !e->sourceTrack)
                continue;
            if (e->sourceTrack->sampleFlags & (kSamplePicture | kSampleVisualEffect | kSampleVideo))
                return e;
        }
    return nullptr;
}

PlayListEntry*& PreviewObject()
{
    static PlayListEntry* s_object = nullptr;
    return s_object;
}

PlayListEntry* PreviewSelectedObject(ProjektInfo* project)
{
    PreviewObject() = FindPreviewObject(project);
    if (!PreviewObject())
        MessageBoxId(kNoPreviewObject, ui::MB_OK | ui::MB_ICONEXCLAMATION);
    return PreviewObject();
}

} // namespace vistrel
