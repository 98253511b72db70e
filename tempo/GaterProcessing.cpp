/*
 * Rewrites the samples of a wave project in place, segment by segment, with the level or filter of
 * each step. ApplyGater checks the range and picks a pass per track: GateRangeSimple for one-byte
 * samples, GateRange16 for the others, run once per channel. GateRange16 reads from an unchanged
 * copy because the sequence may call for a segment that has already been overwritten, whereas
 * GateRangeSimple keeps the order and needs none. Both take their steps from the program-wide
 * settings and look at KeepProcessing between segments.
 */
#include "tempo/GaterProcessing.h"

#include "audio/DestructiveProcessing.h"
#include "audio/Resonator.h"
#include "engine/core/KeepProcessing.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/Overview.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/VPointer.h"
#include "engine/services/ShellService.h"
#include "engine/wave/SoundImport.h"
#include "tempo/GaterSettings.h"

#include <algorithm>
#include <cmath>

namespace vistrel {

namespace {

    bool Stopped() { return KeepProcessing.load(std::memory_order_relaxed) == 0; }

    int32_t ClipToTrack(double value, const SampleInfo* track)
    {
        // The track's own limits count only when they form a real range; otherwise the 16-bit
        // limits apply. With limits of -128 and 127, a value of 300 becomes 127.
        int32_t const low = track->minValue < track->maxValue ? track->minValue : -32768;
        int32_t const high = track->minValue < track->maxValue ? track->maxValue : 32767;
        if (!(value == value))
            return 0;
        return int32_t(std::trunc(std::clamp(value, double(low), double(high))));
    }

    // The read and the write of one frame of a channel: the other channel's
    // sample is stepped over.
    int32_t ReadFrame(VPointer* pointer, int32_t channels)
    {
        auto const x = int32_t(ReadFloatSample(pointer));
        if (channels == 2)
            SkipSample(pointer);
        return x;
    }

    void WriteFrame(VPointer* pointer, int32_t value, int32_t channels)
    {
        WriteFloatSample(pointer, float(value));
        if (channels == 2)
            SkipSample(pointer);
    }

} // namespace

void StartAmplitudeProgress(VPointer* pointer, int32_t start, int32_t length, int32_t, int32_t)
{
    // The end is summed in 64 bits so that a late start plus a long range cannot overflow.
    StartPointerProgress(pointer, start, int64_t(start) + length, kTextChangingAmplitude, 0, 0);
}

double GaterResonate(ResonatorState& r, double x)
{
    double y = r.gain * x - r.c1 * r.y1 - r.c2 * r.y2;
    // Ends a decaying tail long before it reaches the subnormal doubles, which are slow on many
    // processors.
    if (std::abs(y) < 1e-200)
        y = 0.0;
    // The older value must be saved before y1 is overwritten, or both would hold the new output.
    r.y2 = r.y1;
    r.y1 = y;
    return y;
}

bool GateRange16(SampleInfo* track, SampleInfo* sourceCopy, int32_t start, int32_t length, int32_t rate,
    int32_t channel, int32_t channels, bool evenUnits)
{
    GaterSettings& s = TheGaterSettings();
    if (!track || !sourceCopy || length <= 0)
        return false;
    channels = std::clamp(channels, 1, 2);
    int32_t const count = std::clamp<int32_t>(s.segmentCount, kGaterSteps, kGaterMaxSegments);
    // The limited count is stored back before the tables are computed, so that the settings and
    // the loop below agree on the number of segments.
    s.segmentCount = int16_t(count);
    ComputeGaterSegments(s, start, length, channels, evenUnits);
    // Needs the tables from ComputeGaterSegments, as writing begins at the first segment's start.
    // This pointer then runs on without a jump; only the read pointers move about.
    VPointer* write = CreateShortPointer(track, s.segmentStart[0], kPointerWrite, __FILE__, __LINE__);
    if (!write)
        return false;
    ResonatorState resonator {};
    bool const filter = s.filterMode != 0;
    if (!filter)
        StartAmplitudeProgress(write, start, length * channels, channel, channels);
    int32_t written = 0;
    bool ok = true;
    for (int32_t i = 0; i < count && written < length; ++i) {
        // A stop takes effect between segments, so a segment once begun is finished. Leaving by
        // break rather than return lets the write pointer be released below.
        if (Stopped()) {
            ok = false;
            break;
        }
        int32_t const segment = GaterPlayedSegment(s, i);
        int32_t const step = i % kGaterSteps;
        // The end unit is inclusive, hence the 1 added: stereo units 0 to 1998 make 1998 / 2 + 1 =
        // 1000 frames. The length is that of the segment read, cut to what is left of the range so
        // that nothing is written beyond it.
        int32_t const frames
            = std::min((s.segmentEnd[segment] - s.segmentStart[segment]) / channels + 1, length - written);
        VPointer* read
            = CreateShortPointer(sourceCopy, s.segmentStart[segment], kPointerRead, __FILE__, __LINE__);
        if (!read) {
            ok = false;
            break;
        }
        // Level and filter belong to the place i in the sequence, whichever segment is read there.
        int32_t const level = s.stepLevel[step];
        if (filter) {
            InitResonator(resonator, rate, s.stepFrequency[step], s.stepBandwidth[step]);
            for (int32_t k = 0; k < frames; ++k) {
                double const y = GaterResonate(resonator, ReadFrame(read, channels));
                WriteFrame(write, ClipToTrack(y * level * 0.01, track), channels);
            }
        } else {
            int32_t const nextLevel = s.stepLevel[(step + 1) % kGaterSteps];
            bool const fadeIn = GaterFadesIn(s, i);
            bool const fadeOut = GaterFadesOut(s, i);
            // A segment shorter than the seam is all tail: with 60 frames the head is empty and c
            // starts at 60, so the seam is joined partway but still ends at c = 1.
            int32_t const tail = std::min(kGaterSeamFrames, frames);
            int32_t const head = frames - tail;
            for (int32_t k = 0; k < head; ++k) {
                int32_t y = ReadFrame(read, channels) * level / 100;
                int32_t const units = k * channels;
                if (fadeIn && units < kGaterSeamFrames)
                    y = int32_t(std::trunc(double(units) * y * 0.01));
                WriteFrame(write, ClipToTrack(y, track), channels);
            }
            // The seam: the level glides to the next step's over the last
            // 20 frames, and fades out where the next played segment does
            // not follow in the source.
            for (int32_t c = tail; c >= 1; --c) {
                // Turns the countdown into the k of RenderGaterPreview. With level 80, next level
                // 40 and c = 5, k is 95 and the gain 80 - 40 * 15 / 20 = 50; a sample of 1000
                // becomes 500, and 25 with the fade-out.
                int32_t const k = kGaterSeamFrames - c;
                int32_t const gain = c > 20 ? level : level + (nextLevel - level) * (k - 80) / 20;
                int32_t y = ReadFrame(read, channels) * gain / 100;
                if (fadeOut)
                    y = int32_t(std::trunc(double(y) * c * 0.01));
                WriteFrame(write, ClipToTrack(y, track), channels);
            }
        }
        DeleteVPointer(read, __FILE__, __LINE__);
        written += frames;
    }
    DeleteVPointer(write, __FILE__, __LINE__);
    return ok;
}

bool GateRangeSimple(SampleInfo* track, int32_t start, int32_t length, int32_t rate, int32_t, int32_t)
{
    GaterSettings& s = TheGaterSettings();
    if (!track || length <= 0)
        return false;
    int32_t const count = std::clamp<int32_t>(s.segmentCount, kGaterSteps, kGaterMaxSegments);
    // Whole division: 1000 units in 16 parts give 62 each, and the last 8 units keep their
    // samples. A range with fewer units than parts is left as it is and counts as done.
    int32_t const part = length / count;
    if (part <= 0)
        return true;
    // Both pointers start on the same unit of the same track. This works because each sample is
    // read before its place is written and the parts stay in order.
    VPointer* read = CreateSamplePointer(track, start, kPointerRead, __FILE__, __LINE__);
    VPointer* write = CreateSamplePointer(track, start, kPointerWrite, __FILE__, __LINE__);
    bool ok = read && write;
    ResonatorState resonator {};
    for (int32_t i = 0; ok && i < count; ++i) {
        if (Stopped()) {
            ok = false;
            break;
        }
        int32_t const step = i % kGaterSteps;
        int32_t const level = s.stepLevel[step];
        if (s.filterMode) {
            InitResonator(resonator, rate, s.stepFrequency[step], s.stepBandwidth[step]);
            for (int32_t k = 0; k < part; ++k)
                WriteFloatSample(
                    write, float(ClipToTrack(GaterResonate(resonator, ReadFloatSample(read)) * level * 0.01, track)));
            continue;
        }
        int32_t const nextLevel = s.stepLevel[(step + 1) % kGaterSteps];
        int32_t const glide = std::min(20, part);
        for (int32_t k = 0; k < part - glide; ++k)
            WriteFloatSample(write, float(ClipToTrack(int32_t(ReadFloatSample(read)) * level / 100, track)));
        for (int32_t j = 0; j < glide; ++j) {
            // From level 100 to 60, j = 10 gives 80 and the last step, j = 19, gives 62; the next
            // part then starts at 60.
            int32_t const gain = level + (nextLevel - level) * j / 20;
            WriteFloatSample(write, float(ClipToTrack(int32_t(ReadFloatSample(read)) * gain / 100, track)));
        }
    }
    DeleteVPointer(read, __FILE__, __LINE__);
    DeleteVPointer(write, __FILE__, __LINE__);
    return ok;
}

bool ApplyGater(ProjektInfo* project, PlayListEntry* object)
{
    if (!project || project->length <= 0 || !object)
        return false;
    ProjektInfo* copy = object->sourceProjekt;
    // Reading from the project itself would pick up segments already gated, and the equal track
    // counts let one index address the same track in both projects.
    if (!copy || copy == project || copy->trackCount != project->trackCount)
        return false;
    int32_t const start = std::clamp(object->sourceStart, 0, project->length);
    int32_t const end = std::min(project->length, object->sourceEnd);
    if (end <= start)
        return false;
    bool ok = true;
    for (int32_t t = 0; t < project->trackCount && ok; ++t) {
        SampleInfo* track = TrackAt(project, t);
        SampleInfo* source = TrackAt(copy, t);
        if (!track || !source)
            return false;
        int32_t const channels = std::clamp(track->channels, 1, 2);
        if (track->memBytesPerSample == 1) {
            // This pass takes its length in sample units, so frames are multiplied by the
            // channels; GateRange16 takes a start in units but a length in frames.
            ok = GateRangeSimple(
                track, start * channels, (end - start) * channels, project->rate, 0, channels);
        } else {
            ok = GateRange16(track, source, start * channels, end - start, project->rate, 0, channels, true);
            // The second channel of a stereo track has its own pass, with evenUnits false for the
            // segment tables, and is skipped once the first has failed or been stopped.
            if (ok && channels == 2)
                ok = GateRange16(
                    track, source, start * channels, end - start, project->rate, 1, channels, false);
        }
    }
    // Done even after a failed or stopped pass, because part of the samples may already have been
    // rewritten and the overviews and display must match them.
    ++project->changeCounter;
    BuildProjektOverviews(project, false);
    Shell().RedrawProjekt(project);
    SaveWaveProjektIfFlagged(project);
    RefreshProjekteUsingSource(project, false);
    return ok;
}

} // namespace vistrel
