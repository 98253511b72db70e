/*
 * Plays a range of one project through the offline plug-in chain. TogglePlugInEditorPreview writes
 * the range into the shared OfflinePlugInState, registers FillPlugInEditorBuffer for its play
 * mode, then prepares and starts playback unit 0 with that mode. The fill routine hands each
 * buffer to RunOfflinePlugInPass as one record and moves the unit's position on by the frames it
 * asked for, whatever the pass returns.
 */
#include "audio/PlugInEditorPreview.h"

#include "AudioEffects/plugins/OfflinePlugIns.h"
#include "audio/PlaybackControl.h"
#include "audio/PlaybackUnit.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"

#include <algorithm>

namespace vistrel {

int32_t FillPlugInEditorBuffer(PlaybackUnit* unit, uint8_t* buffer, int32_t bytes)
{
    ProjektInfo* project = unit ? unit->mix.project : nullptr;
    if (!project || !buffer)
        return 0;
    OfflinePassRecord record;
    record.project = project;
    record.trackA = FirstTrack(project);
    // A first track that is not stereo is joined by the second track when there is one, so both
    // sides reach the pass.
    if (record.trackA && record.trackA->channels != 2 && project->trackCount >= 2)
        record.trackB = TrackAt(project, 1);
    record.playBuffer = reinterpret_cast<int16_t*>(buffer);
    // A frame is two 16-bit values, so 8192 bytes make 2048 frames.
    record.playFrames = bytes / 4;
    int const outcome = RunOfflinePlugInPass(record);
    unit->mix.position += record.playFrames;
    return outcome;
}

bool TogglePlugInEditorPreview(ProjektInfo* source, int64_t start, int64_t end)
{
    if (ThePlaybackState().playing) {
        StopSourcePlayback();
        EndPlugInEditorPreview();
        return false;
    }
    if (!source || !FirstTrack(source) || end <= start)
        return false;
    RegisterPlayModeFiller(kPlayPlugInEditor, FillPlugInEditorBuffer);
    EndPlugInEditorPreview();
    // The first fill starts the chain on this range.
    OfflinePlugInState& state = TheOfflinePlugIns();
    state.previewStart = start;
    state.previewEnd = end;
    CloseAllPlaybackUnits();
    PlaybackUnit* unit = PlaybackUnitAt(0);
    int32_t const frames = int32_t(end - start);
    if (!PrepareSourceUnit(unit, Settings().PlayDevice, nullptr, 2, Settings().PlayBufferNumber, 8192,
            std::max(source->rate, 1), kPlayPlugInEditor, source, 16, nullptr, 0, frames * 4))
        return false;
    if (!StartPlaybackUnit(unit)) {
        ClosePlaybackUnit(unit);
        EndPlugInEditorPreview();
        return false;
    }
    return RunPlaybackUnit(unit) != 0;
}

} // namespace vistrel
