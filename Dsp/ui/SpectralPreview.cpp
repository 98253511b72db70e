/*
 * Plays the source of a selected object, either unfiltered or in a loop through the spectral pass.
 * StartSpectralTest prepares the pass control, stores source, position and channel count in
 * file-wide state and registers the filler before starting playback. The playback unit then pulls
 * blocks through FillSpectralPreviewBuffer, which moves the position on. A null s_source means
 * that there is no preview.
 */
#include "Dsp/ui/SpectralPreview.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "Dsp/spectral/SpectralEditSettings.h"
#include "Dsp/spectral/SpectralEditorRun.h"
#include "Dsp/spectral/SpectralFilterPass.h"
#include "Dsp/spectral/SpectralTrackIO.h"
#include "Dsp/ui/CDSP6_TU.h"
#include "audio/PlaybackControl.h"
#include "audio/PlaybackUnit.h"
#include "editing/ArrangementQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"

namespace vistrel {

namespace {

    ProjektInfo* s_source = nullptr;
    int64_t s_position = 0;
    int32_t s_channels = 1;

    // The first selected object of the slideshow that plays sound.
    PlayListEntry* FirstSelectedAudioObject(ProjektInfo* project)
    {
        if (!project || project->kind != kProjektSlideshow)
            return nullptr;
        for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t))
            for (ListNode* n = FirstNode(&AsTrack(t)->playList); n; n = NextNode(n)) {
                PlayListEntry* object = AsEntry(n);
                // The null test has to come before SpectralSourceOf. A selected object without
                // sound is passed over, so a later one can still be found.
                if ((object->flags & kEntrySelected) && object->sourceProjekt
                    && SpectralSourceOf(object->sourceProjekt).channels > 0)
                    return object;
            }
        return nullptr;
    }

} // namespace

bool PlaySpectralSource(ProjektInfo* project)
{
    PlayListEntry* object = FirstSelectedAudioObject(project);
    if (!object)
        return false;
    // The whole source, not the part the object plays.
    ProjektInfo* source = object->sourceProjekt;
    source->markedRange.start = 0;
    source->markedRange.end = source->length;
    return StartProjektPlayback(source, 0) != 0;
}

bool SpectralPreviewPlaying()
{
    PlaybackUnit* unit = PlaybackUnitAt(0);
    // Unit 0 may be playing something else, so its play mode is compared as well.
    return s_source && ThePlaybackState().playing && unit && unit->playMode == kPlaySpectralPreview;
}

int64_t SpectralPreviewPosition() { return s_position; }

void StopSpectralPreview()
{
    if (SpectralPreviewPlaying())
        StopSourcePlayback();
    s_source = nullptr;
    SpectralPass().preview = false;
    SpectralPass().state = kPassFreed;
}

int32_t FillSpectralPreviewBuffer(PlaybackUnit*, uint8_t* buffer, int32_t bytes)
{
    // Clearing first leaves silence in whatever an early return does not fill.
    std::memset(buffer, 0, size_t(std::max(bytes, 0)));
    if (!s_source || s_source->length <= 0)
        return 0;
    // Samples are 16-bit, so 4096 bytes in stereo are 1024 frames.
    int32_t const frames = bytes / 2 / s_channels;
    int32_t done = 0;
    auto* out = reinterpret_cast<int16_t*>(buffer);
    while (done < frames) {
        // With a length of 1000 and the position at 900, a request for 300 frames takes 100 up to
        // the end and then 200 from the start.
        if (s_position >= s_source->length)
            s_position = 0;
        int32_t const take = int32_t(std::min<int64_t>(frames - done, s_source->length - s_position));
        int32_t const made = MakeSpectralPreviewBlock(s_source, s_position, take, out + size_t(done) * s_channels);
        // A block that makes no progress has to end the loop, which would otherwise never finish.
        if (made <= 0)
            return 0;
        s_position += made;
        done += made;
    }
    return 1;
}

void StartSpectralTest(CDSP6_TU& dialog, ProjektInfo* project, int32_t kind)
{
    // Starting while a preview plays only stops it; a new one needs another call.
    if (SpectralPreviewPlaying()) {
        StopSpectralPreview();
        return;
    }
    if (kind == kSpectralVocoder)
        dialog.SelectCarrier();
    PlayListEntry* object = FirstSelectedAudioObject(project);
    if (!object)
        return;
    ProjektInfo* source = object->sourceProjekt;
    SpectralPassControl& pass = SpectralPass();
    pass.preview = true;
    pass.state = kPassStart;
    pass.t = 1.0f;
    pass.lastPreviewPosition = -1;
    pass.previousPreviewKind = -1;
    s_source = source;
    s_position = 0;
    s_channels = SpectralSourceOf(source).channels;
    RegisterPlayModeFiller(kPlaySpectralPreview, FillSpectralPreviewBuffer);
    if (!StartSourcePlayback(nullptr, nullptr, kPlaySpectralPreview, s_channels, 16, nullptr, 0,
            source->rate > 0 ? source->rate : 44100, INT32_MAX)) {
        // A failed start must drop the source again, since the filler and SpectralPreviewPlaying
        // take it as the sign of a preview.
        s_source = nullptr;
        pass.preview = false;
    }
}

} // namespace vistrel
