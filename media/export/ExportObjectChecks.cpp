/*
 * Walks a project's tracks and object lists to decide whether a frame can be taken from an
 * object's source or has to be composed. FindVideoObjectsAt yields the object to ask about,
 * ObjectModifiedAt tests its settings at that time, and SourceCopyable compares its source with
 * the formats the writer reports. None of the three keeps state between calls.
 * RefuseWindowsMediaObjects stands apart, as it also shows a message.
 */
#include "media/export/ExportObjectChecks.h"

#include "engine/core/Lists.h"
#include "engine/core/Messages.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/Objects.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "imaging/VideoProjects.h"
#include "imaging/VideoReader.h"
#include "video/VideoFields.h"

#include <cmath>

namespace vistrel {

namespace {

    constexpr long kWindowsMediaRefused = 2255;
    constexpr int32_t kTrackMute = 0x1;
    constexpr int32_t kTrackSolo = 0x4;
    constexpr int32_t kFullLevel = 0xFFFF;
    constexpr uint32_t kSourceDv = 8;
    constexpr uint32_t kSourceOwnFormat = 1024;
    constexpr int32_t kGivesPicture = kSampleVideo | kSamplePicture | kSampleTitle | kSampleVisualEffect;
    // Modes of the video flag word that change the source's picture.
    constexpr uint32_t kPictureModes = kVideoBlueKey | kVideoColourRangeKey | kVideoBlackKey | kVideoWhiteKey
        | kVideoGreyscale | kVideoRelief | kVideoPictureAlpha | kVideoGreenKey | kVideoTransition;

    bool AnyBit(const CFlagSet& set)
    {
        for (int i = 0; i < CFlagSet::kWordCount; ++i)
            if (set.GetWord(i))
                return true;
        return false;
    }

    // Compares addresses, so `object` must be the very entry in the list; one on no track gives
    // null. The cast needs the list node to stand at the start of SampleInfo.
    SampleInfo* TrackHolding(ProjektInfo* project, const PlayListEntry* object)
    {
        for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t)) {
            auto* track = reinterpret_cast<SampleInfo*>(t);
            for (ListNode* n = FirstNode(&track->playList); n; n = NextNode(n))
                if (AsEntry(n) == object)
                    return track;
        }
        return nullptr;
    }

} // namespace

PlayListEntry* FindVideoObjectsAt(ProjektInfo* project, int32_t time, int32_t* count)
{
    int32_t found = 0;
    PlayListEntry* last = nullptr;
    if (project && project->kind != kProjektWave) {
        // Solo needs a pass of its own, because one soloed track also rules out tracks earlier in
        // the list. Solo beats mute: a track with state 0x5 is drawn, while one with state 0 is
        // skipped as soon as another has 0x4.
        bool solo = false;
        for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t))
            solo |= (reinterpret_cast<SampleInfo*>(t)->state & kTrackSolo) != 0;
        for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t)) {
            auto* track = reinterpret_cast<SampleInfo*>(t);
            bool const drawn = solo ? (track->state & kTrackSolo) != 0 : !(track->state & kTrackMute);
            if (!drawn)
                continue;
            for (ListNode* n = FirstNode(&track->playList); n; n = NextNode(n)) {
                PlayListEntry* e = AsEntry(n);
                // The end is exclusive: of two objects at 0 to 1000 and 1000 to 2000, just the
                // second counts at 1000.
                if (e->start <= time && time < e->end && (SourceKind(e) & kGivesPicture)) {
                    ++found;
                    last = e;
                }
            }
        }
    }
    if (count)
        *count = found;
    return last;
}

int32_t ObjectModifiedAt(ProjektInfo* project, PlayListEntry* object, int64_t time)
{
    if (!object)
        return 0;
    if (object->curveCount > 0 || AnyBit(object->curveSwitches))
        return 1;
    // Widened to 64 bits so that the sums cannot overflow. An object from 1000 to 5000 with a
    // fade-in of 200 and a fade-out of 300 counts as changed up to 1199 and from 4701 on; 1200 and
    // 4700 are outside both fades.
    if (time < int64_t(object->start) + object->fadeIn)
        return 1;
    if (time > int64_t(object->end) - object->fadeOut)
        return 1;
    if (object->volume != kFullLevel)
        return 1;
    if (AnyBit(object->effectSwitches))
        return 1;
    // Without a project just the track's switches go unchecked; the object's own tests still
    // apply.
    if (project)
        if (SampleInfo* track = TrackHolding(project, object); track && AnyBit(track->effectSwitches))
            return 1;
    if ((VideoFlags(*object) & kPictureModes) || (object->pictureFlags & kEntryPictureRotationMask))
        return 1;
    // A computed speed may miss 1.0 by rounding, so a difference of up to a millionth still
    // passes.
    if (std::fabs(GetEntrySpeed(object) - 1.0) > 1e-6)
        return 1;
    return 0;
}

int32_t SourceCopyable(ProjektInfo*, PlayListEntry* object, IOVVideoExport* writer)
{
    if (!writer || !object || !object->sourceProjekt || !IsVideoProjekt(object->sourceProjekt))
        return 0;
    VideoFrameReader* reader = ProjektVideoReader(object->sourceProjekt);
    VideoReaderInfo source;
    if (!reader || !reader->GetInfo(source))
        return 0;
    ExportVideoInfo output;
    if (writer->GetFormats(&output, nullptr, nullptr) != win::S_OK)
        return 0;
    bool const sameSize = source.width == output.frameRect.right - output.frameRect.left
        && source.height == output.frameRect.bottom - output.frameRect.top;
    if (!sameSize)
        return 0;
    if (source.kind == kSourceDv && uint32_t(output.outputKind) == kSourceDv)
        return 1;
    if (source.kind == kSourceOwnFormat && uint32_t(output.outputKind) == kSourceOwnFormat)
        return 1;
    return 0;
}

bool RefuseWindowsMediaObjects(const ProjektInfo* project)
{
    if (!ProjectHasWindowsMediaObject(project))
        return false;
    MessageBoxText(TableText(kWindowsMediaRefused).c_str());
    return true;
}

} // namespace vistrel
