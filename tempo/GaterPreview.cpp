/*
 * Renders the gated sound on demand into 16-bit stereo buffers, from one shared state that holds
 * the source tracks, read pointers and play position. SetGaterPreviewSource fills that state,
 * StartGaterPreview hooks FillGaterPreviewBuffer into playback, and each refill calls
 * RenderGaterPreview, which cuts the range anew from the current settings. The position runs
 * straight through the range while the read pointers jump to the segment the sequence plays there.
 * Levels, seams and filter repeat the arithmetic of GateRange16, so a change to one belongs in the
 * other.
 */
#include "tempo/GaterPreview.h"

#include "audio/PlaybackControl.h"
#include "audio/PlaybackUnit.h"
#include "audio/Resonator.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/VPointer.h"
#include "tempo/GaterProcessing.h"
#include "tempo/GaterSettings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vistrel {

namespace {

    struct GaterPreviewState {
        ProjektInfo* project = nullptr;
        SampleInfo* tracks[2] = {}; ///< a stereo track, or two mono tracks, or one mono track
        int32_t channels = 1; ///< of tracks[0]
        int32_t start = 0; ///< first frame of the range
        int32_t length = 0; ///< frames
        int32_t position = 0; ///< frames from the range's start
        // Set until the first buffer, because the starting segment can be looked up only after
        // RenderGaterPreview has computed the segment tables.
        bool first = true;
        // Owned by this state: call FreePointers before overwriting it, or they are lost.
        VPointer* pointers[2] = {};
        ResonatorState resonators[2] = {};
    };

    GaterPreviewState& Preview()
    {
        static GaterPreviewState state;
        return state;
    }

    void FreePointers(GaterPreviewState& p)
    {
        for (VPointer*& pointer : p.pointers) {
            DeleteVPointer(pointer, __FILE__, __LINE__);
            pointer = nullptr;
        }
    }

    // Places the read pointers on frame `frame` of the range.
    void Seek(GaterPreviewState& p, int32_t frame)
    {
        // The preview's segment tables count from 0, so the range's start is added here.
        int64_t const at = int64_t(p.start) + std::clamp(frame, 0, std::max(p.length - 1, 0));
        for (int32_t i = 0; i < 2; ++i) {
            if (!p.tracks[i])
                continue;
            // Pointers are placed in sample units: frame 1000 of an interleaved stereo track is
            // unit 2000, while the second track is mono and takes the frame number as it is.
            int64_t const unit = at * (i == 0 ? p.channels : 1);
            if (!p.pointers[i])
                p.pointers[i] = CreateShortPointer(p.tracks[i], unit, kPointerRead, __FILE__, __LINE__);
            else
                MovePointer(p.pointers[i], unit);
        }
    }

    void SetUpFilter(GaterPreviewState& p, const GaterSettings& s, int32_t step)
    {
        for (ResonatorState& r : p.resonators)
            InitResonator(r, std::max(p.project->rate, 1), s.stepFrequency[step], s.stepBandwidth[step]);
    }

    // The first and last frame of a segment: the tables hold sample units
    // of the first track (its left channel when stereo).
    int32_t FirstFrame(const GaterPreviewState& p, const GaterSettings& s, int32_t segment)
    {
        return s.segmentStart[segment] / p.channels;
    }
    int32_t LastFrame(const GaterPreviewState& p, const GaterSettings& s, int32_t segment)
    {
        return s.segmentEnd[segment] / p.channels;
    }

    // Enters segment `segment`: its step's filter, and the read position
    // `offset` frames into the segment it plays.
    void Enter(GaterPreviewState& p, GaterSettings& s, int32_t segment, int32_t offset)
    {
        s.currentSegment = segment;
        // The step follows the place in the sequence, not the segment heard: if place 18 plays
        // segment 3, level and filter are still those of step 2.
        s.currentStep = segment % kGaterSteps;
        SetUpFilter(p, s, s.currentStep);
        Seek(p, FirstFrame(p, s, GaterPlayedSegment(s, segment)) + offset);
    }

    int16_t Clip(double value)
    {
        // Only NaN differs from itself; it would pass the clamp and has no valid integer
        // conversion.
        if (!(value == value))
            return 0;
        return int16_t(std::trunc(std::clamp(value, -32768.0, 32767.0)));
    }

} // namespace

bool SetGaterPreviewSource(ProjektInfo* project, PlayListEntry* object)
{
    GaterPreviewState& p = Preview();
    // Pointers are freed before the reset, and the reset precedes the checks, so a failed call
    // leaves no source behind and RenderGaterPreview returns 0.
    FreePointers(p);
    p = GaterPreviewState {};
    SampleInfo* first = FirstTrack(project);
    if (!project || !object || !first || project->length <= 0)
        return false;
    int32_t const start = std::clamp(object->sourceStart, 0, project->length);
    int32_t const end = std::min(project->length, object->sourceEnd);
    if (end <= start)
        return false;
    p.project = project;
    p.tracks[0] = first;
    p.channels = std::clamp(first->channels, 1, 2);
    if (p.channels == 1 && project->trackCount >= 2)
        p.tracks[1] = TrackAt(project, 1);
    p.start = start;
    p.length = end - start;
    return true;
}

int32_t RenderGaterPreview(int16_t* out, int32_t frames, int32_t shift)
{
    GaterPreviewState& p = Preview();
    GaterSettings& s = TheGaterSettings();
    if (!p.project || !out)
        return 0;
    shift = std::clamp(shift, 0, 3);
    if (s.segmentCount < kGaterSteps)
        s.segmentCount = kGaterSteps;
    int32_t const count = std::min<int32_t>(s.segmentCount, kGaterMaxSegments);
    // The segments of the range, as the offline gate cuts them.
    ComputeGaterSegments(s, 0, p.length, p.channels, true);
    if (p.first) {
        p.first = false;
        int32_t const segment = FindGaterSegment(s, p.position * p.channels);
        Enter(p, s, segment, p.position - FirstFrame(p, s, segment));
    }
    static constexpr double kFilterScale[] = { 1.0, 0.5, 0.25, 0.125 };
    for (int32_t f = 0; f < frames; ++f) {
        int16_t* frame = out + 2 * size_t(f);
        if (p.position >= p.length || !p.pointers[0]) {
            frame[0] = frame[1] = 0;
            ++p.position;
            continue;
        }
        // The segment count may have dropped since the last buffer: segment 20 of 32 becomes 15
        // when 16 remain.
        int32_t segment = std::min(s.currentSegment, count - 1);
        // The last frame still belongs to its segment: with frames 0 to 999, the next one is
        // entered at position 1000.
        if (p.position > LastFrame(p, s, segment)) {
            segment = (segment + 1) % count;
            Enter(p, s, segment, 0);
        }
        double x[2];
        x[0] = ReadFloatSample(p.pointers[0]);
        if (p.channels == 2)
            x[1] = ReadFloatSample(p.pointers[0]);
        else
            x[1] = p.pointers[1] ? ReadFloatSample(p.pointers[1]) : x[0];
        int32_t const step = segment % kGaterSteps;
        int32_t const level = s.stepLevel[step];
        for (int32_t c = 0; c < 2; ++c) {
            double y;
            if (s.filterMode) {
                y = GaterResonate(p.resonators[c], x[c]) * level * 0.01 * kFilterScale[shift];
            } else {
                // Runs from 0 to 99 over the segment's last 100 frames and is negative before
                // them; a segment ending at frame 999 has k = 0 at frame 900.
                int32_t const k = p.position - (LastFrame(p, s, segment) - (kGaterSeamFrames - 1));
                int32_t v;
                if (k >= 0) {
                    int32_t const next = s.stepLevel[(step + 1) % kGaterSteps];
                    // The level holds for 80 frames, then glides for 20. From 100 to 50, k = 90
                    // gives 75: a sample of 10000 becomes 7500, and 750 if the segment also fades
                    // out.
                    int32_t const gain = k < 80 ? level : level + (next - level) * (k - 80) / 20;
                    v = int32_t(x[c]) * gain / 100;
                    if (GaterFadesOut(s, segment))
                        v = int32_t(std::trunc(double(v) * (kGaterSeamFrames - k) * 0.01));
                } else {
                    v = int32_t(x[c]) * level / 100;
                    // Counted in sample units, so the fade-in spans 50 frames in stereo and 100 in
                    // mono. At unit 50 a value of 8000 becomes 4000.
                    int32_t const since = (p.position - FirstFrame(p, s, segment)) * p.channels;
                    if (GaterFadesIn(s, segment) && since < kGaterSeamFrames)
                        v = int32_t(std::trunc(double(since) * v * 0.01));
                }
                y = double(v >> shift);
            }
            frame[c] = Clip(y);
        }
        ++p.position;
    }
    return 1;
}

int32_t FillGaterPreviewBuffer(PlaybackUnit* unit, uint8_t* buffer, int32_t bytes)
{
    if (!buffer || bytes <= 0)
        return 0;
    std::memset(buffer, 0, size_t(bytes));
    if (unit)
        unit->ringIndex = (unit->ringIndex + 1) % std::max(unit->bufferCount, 1);
    return RenderGaterPreview(reinterpret_cast<int16_t*>(buffer), bytes / 4, FirstSlideshowOutputReduction());
}

bool GaterPreviewPlaying()
{
    // The mode is compared too, so that StopGaterPreview does not end some other playback on this
    // unit.
    PlaybackUnit* unit = PlaybackUnitAt(0);
    return Preview().project && ThePlaybackState().playing && unit && unit->playMode == kPlayGater;
}

bool StartGaterPreview(ProjektInfo* project, PlayListEntry* object)
{
    StopGaterPreview();
    if (!SetGaterPreviewSource(project, object))
        return false;
    RegisterPlayModeFiller(kPlayGater, FillGaterPreviewBuffer);
    GaterPreviewState const& p = Preview();
    if (!StartSourcePlayback(
            project, nullptr, kPlayGater, 2, 16, nullptr, 0, std::max(project->rate, 1), p.length * 4)) {
        StopGaterPreview();
        return false;
    }
    return true;
}

void StopGaterPreview()
{
    // Must come before the reset, since GaterPreviewPlaying looks at the state's project, and
    // before the pointers are freed, since the filler reads through them.
    if (GaterPreviewPlaying())
        StopSourcePlayback();
    GaterPreviewState& p = Preview();
    FreePointers(p);
    p = GaterPreviewState {};
}

} // namespace vistrel
