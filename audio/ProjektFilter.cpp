// The resonator filter of a wave project, in place: the signal is replaced
// by the output of a two-pole resonator, no dry part is kept.

#include "audio/DestructiveProcessing.h"
#include "audio/Resonator.h"
#include "audio/TrackPasses.h"

#include "engine/core/KeepProcessing.h"
#include "engine/core/Lists.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/Overview.h"
#include "engine/samples/SampleInfo.h"

#include <algorithm>
#include <cmath>

namespace vistrel {

namespace {

    struct FilterPreset {
        double centre; ///< Hz
        double bandwidth; ///< Hz
        double outputGain;
    };
    constexpr FilterPreset kFilterPresets[3] = { { 300, 300, 0.2 }, { 1500, 500, 0.5 }, { 10000, 2000, 1.7 } };

    // The offline filter's two resonators: left, and right for the second
    // channel of a stereo track.
    ResonatorState gLeftResonator {};
    ResonatorState gRightResonator {};

    inline double Step(ResonatorState& r, double x)
    {
        double y = r.gain * x - r.c1 * r.y1 - r.c2 * r.y2;
        if (std::fabs(y) < 1e-200) // keeps long silences out of denormal numbers
            y = 0.0;
        r.y2 = r.y1;
        r.y1 = y;
        return y;
    }

    void FilterTrack(SampleInfo* track, int64_t count, double rate, const FilterPreset& preset, int32_t index, int32_t total)
    {
        ResetResonatorState();
        InitResonator(gLeftResonator, rate, preset.centre, preset.bandwidth);
        bool const stereo = track->channels == 2;
        if (stereo)
            InitResonator(gRightResonator, rate, preset.centre, preset.bandwidth);
        double const low = track->minValue;
        double const high = track->maxValue;
        double const gain = preset.outputGain;
        // Left and right samples of a stereo track alternate between the
        // two resonators; the phase carries across blocks (blocks are even).
        ShortPass(track, 0, count, kTextFiltering, index, total, true, [&](int16_t* s, int64_t n) {
            for (int64_t i = 0; i < n; ++i) {
                ResonatorState& r = stereo && (i & 1) ? gRightResonator : gLeftResonator;
                s[i] = int16_t(std::trunc(std::clamp(Step(r, s[i]) * gain, low, high)));
            }
        });
    }

} // namespace

void ResetResonatorState()
{
    gLeftResonator.y1 = gLeftResonator.y2 = 0.0;
    gRightResonator.y1 = gRightResonator.y2 = 0.0;
}

void FilterProjekt(ProjektInfo* project, int32_t preset)
{
    if (!project || project->length <= 0 || preset < 0 || preset > 2)
        return;
    KeepProcessing = 1;
    int32_t index = 0;
    for (ListNode* node = FirstNode(&project->tracks); node; node = NextNode(node), ++index) {
        SampleInfo* track = AsTrack(node);
        if (track->memBytesPerSample == 1 || track->memBytesPerSample == 2)
            FilterTrack(track, ProjektSamples(*project, *track), project->rate, kFilterPresets[preset], index,
                project->trackCount);
    }
    BuildProjektPeaks(project, 0, project->length);
    FinishProcess(project, 0);
}

} // namespace vistrel
