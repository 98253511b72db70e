/*
 * Fills one curve of an object with points, either from a wave form laid in cycles of the tempo or
 * from the peaks of the object's sound. The GenerateRubberCurve without settings gets them from
 * the installed asker and passes them to the other one, which picks the generator by mode and
 * marks the object changed. Both generators delete the old curve before adding points, so a return
 * after that step leaves the curve empty. The asker is the one piece of state kept between calls.
 */
#include "editing/CurveGenerator.h"

#include "editing/RubberCurveEditing.h"
#include "engine/projects/Objects.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/RubberCurves.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/VPointer.h"

#include <algorithm>
#include <cmath>

namespace vistrel {

namespace {

    /// Source kinds whose sound can be scanned: RAM, file and wave header.
    constexpr int32_t kScannableKinds = kSampleInMemory | kSampleInFile | kSampleWaveHeader;
    /// The source kinds the generator dialog is told of: those and MIDI.
    constexpr int32_t kGeneratorSourceKinds = kScannableKinds | kSampleMidi;

    /// A level percent as a level: 100 percent gives 64535 - 32768.
    int32_t PercentLevel(int32_t percent) { return int32_t(int64_t(percent) * 64535 / 100) - 32768; }

    // Frees the sample pointer on each way out of the scan, early returns included. A copied guard
    // would free the same pointer twice.
    struct PointerGuard {
        VPointer* pointer;
        ~PointerGuard() { FreeVPointer(pointer, __FILE__, __LINE__); }
    };

    /// Reads the next sample; a looped object wraps from its loop end to its
    /// loop start (`loopFirst`, `loopEnd` as sample indices, loopEnd 0 none).
    float NextSample(VPointer* pointer, int64_t& index, int64_t loopFirst, int64_t loopEnd)
    {
        // `index` mirrors the read position of the pointer, so both must be moved together. The
        // wrap happens before the read, so the sample at loopEnd itself is not read.
        if (loopEnd > loopFirst && index >= loopEnd) {
            index = loopFirst;
            MovePointer(pointer, index);
        }
        ++index;
        return ReadFloatSample(pointer);
    }

} // namespace

int32_t CurveCycleLength(int32_t rate, double tempo, CurveGeneratorSettings::Cycle cycle)
{
    static constexpr int64_t kDivisor[] = { 8, 4, 2, 1 };
    // Written as a negation so that a tempo that is not a number is refused along with zero and
    // negative ones.
    if (!(tempo > 0))
        return 0;
    // At rate 44100 and tempo 120 a quarter gives 44100 x 240 / 4 = 2646000, and divided by 120 a
    // cycle of 22050 samples.
    int64_t const bar = int64_t(rate) * 240 / kDivisor[int(cycle) & 3];
    return int32_t(std::trunc(double(bar) / tempo));
}

void GenerateBeatCurve(PlayListEntry* object, int32_t key, const CurveGeneratorSettings& settings, int32_t rate,
    double tempo)
{
    if (!object || key < 0)
        return;
    DeleteRubberCurve(object, key);
    int64_t const a = CurveCycleLength(rate, tempo, settings.cycle);
    if (a <= 0)
        return;
    int32_t const maxLevel = PercentLevel(settings.maximum);
    int32_t const minLevel = PercentLevel(settings.minimum);
    // m and o are the samples held at the maximum and minimum, r is what remains for the slopes. A
    // cycle of 22050 with 25 percent each gives m = o = 5512, r = 11025 and half = 5512. r stays
    // non-negative as long as the two shares add up to no more than 100.
    int64_t const m = (a - 1) * settings.atMaximum / 100;
    int64_t const o = (a - 1) * settings.atMinimum / 100;
    int64_t const r = a - m - o - 1;
    int64_t const half = r / 2;
    // A title is measured by its span on the timeline, other objects by their source project;
    // without one the length is 0 and no point is added.
    bool const title = object->sourceTrack && (object->sourceTrack->sampleFlags & kSampleTitle);
    int64_t const length = title ? int64_t(object->end) - object->start
                                 : (object->sourceProjekt ? object->sourceProjekt->length : 0);
    auto add = [&](int64_t position, int32_t value) { AddRubberPoint(object, key, int32_t(position), value); };
    // A negative shift starts the first cycle before position 0. The last cycle is laid out whole,
    // so its points can lie beyond `length`. The loop ends because a is above 0 here.
    for (int64_t u = a * settings.shift / 100; u < length; u += a) {
        switch (settings.form) {
        case CurveGeneratorSettings::Form::SawtoothDecreasing:
            add(u, maxLevel);
            if (m > 0)
                add(u + m, maxLevel);
            // The low level is reached at u + r + m. Without a hold at the minimum that is already
            // u + a - 1, the last sample of the cycle, so the extra point is added only for o
            // above 0.
            add(u + r + m, minLevel);
            if (o > 0)
                add(u + a - 1, minLevel);
            break;
        case CurveGeneratorSettings::Form::SawtoothIncreasing:
            add(u, minLevel);
            if (o > 0)
                add(u + o, maxLevel);
            add(u + r + o, maxLevel);
            if (m > 0)
                add(u + a - 1, minLevel);
            break;
        case CurveGeneratorSettings::Form::Square:
            add(u, minLevel);
            // Two points one sample apart make the steep edge. For a = 22050 without holds, half
            // is 11024: low from 0 to 11023, high from 11024 to 22049.
            add(u + o + half - 1, minLevel);
            add(u + o + half, maxLevel);
            add(u + a - 1, maxLevel);
            break;
        case CurveGeneratorSettings::Form::Triangle:
            add(u, minLevel);
            if (o > 0)
                add(u + o, minLevel);
            // The peak is followed by no low point of its own; the first point of the next cycle
            // ends the fall.
            add(u + o + half, maxLevel);
            if (m > 0)
                add(u + o + half + m, maxLevel);
            break;
        }
    }
}

void ScanEnvelopeCurve(PlayListEntry* object, int32_t key, bool normalizeFirst, int32_t rate)
{
    SampleInfo* track = object ? object->sourceTrack : nullptr;
    if (!track || !(track->sampleFlags & kScannableKinds) || key < 0 || rate <= 0)
        return;
    DeleteRubberCurve(object, key);
    double const speed = GetEntrySpeed(object);
    // Fifty points for each second of source: 88200 frames at rate 44100 give 100. A source
    // shorter than a fiftieth of a second gives 0 and leaves the curve empty.
    int64_t const count = (int64_t(object->sourceEnd) - object->sourceStart) * 50 / rate;
    int64_t const scanned = int64_t((int64_t(object->displayEnd) - object->start) * speed);
    int const channels = (track->sampleFlags & kSampleStereo) ? 2 : 1;
    if (count <= 0 || scanned <= 0)
        return;
    // Pointer positions count single samples, so frame numbers are multiplied by the channel
    // count.
    int64_t const first = int64_t(channels) * object->unstretchedSourceStart;
    bool const looped = object->flags & kEntryLoop;
    int64_t const loopFirst = looped ? int64_t(channels) * object->loopStart : 0;
    int64_t const loopEnd = looped ? int64_t(channels) * object->loopEnd : 0;

    PointerGuard reader { CreateSamplePointer(track, first, kPointerRead, __FILE__, __LINE__) };
    if (!reader.pointer)
        return;
    double scale = 1.0;
    if (normalizeFirst) {
        // The search for the largest value reads through a pointer of its own, which leaves the
        // main reader at the start of the sound.
        PointerGuard normaliser { CreateSamplePointer(track, first, kPointerRead, __FILE__, __LINE__) };
        if (!normaliser.pointer)
            return;
        // Starting above zero keeps the division below defined when the sound is silent.
        double largest = 0.01;
        int64_t index = first;
        for (int64_t i = 0; i < scanned && !(looped && index >= loopEnd); ++i, ++index)
            largest = std::max(largest, double(ReadFloatSample(normaliser.pointer)));
        scale = 32768.0 / largest;
    }
    int64_t const framesPerPoint = scanned / count;
    // framesPerPoint is how much sound one point covers, step how far apart the points lie on the
    // curve. 88200 scanned frames for 100 points give 882 for both at speed 1, but a step of 441
    // at speed 2. A speed of 0 has already returned through `scanned`.
    int64_t const step = int64_t(double(scanned) / (speed * double(count)));
    int64_t index = first;
    for (int64_t i = 0; i < count; ++i) {
        double peak = 0;
        for (int64_t f = 0; f < framesPerPoint * channels; ++f)
            peak = std::max(peak, double(NextSample(reader.pointer, index, loopFirst, loopEnd)));
        // Maps a peak of 0 to -32768 and, at scale 1, 16384 to 0. A normalised peak of full height
        // gives 2 x 32768 - 32768 = 32768, which the clamp brings to 32767.
        double const level = std::clamp(std::trunc(2 * scale * std::trunc(peak) - 32768), -32768.0, 32767.0);
        AddRubberPoint(object, key, int32_t(object->sourceStart + step * (i + 1)), int32_t(level));
    }
}

void GenerateRubberCurve(ProjektInfo* project, PlayListEntry* object, const CurveGeneratorSettings& settings)
{
    if (!project || !object || object->activeCurve == -1)
        return;
    if (settings.mode == CurveGeneratorSettings::Mode::BeatBased)
        GenerateBeatCurve(object, object->activeCurve, settings, project->rate, project->tempo);
    else
        ScanEnvelopeCurve(object, object->activeCurve, settings.normalizeFirst, project->rate);
    MarkObjectChanged(object, project);
}

namespace {

    CurveGeneratorAsker& InstalledAsker()
    {
        // Constructed on first use, so an asker can be installed even while other static objects
        // are still being set up.
        static CurveGeneratorAsker asker;
        return asker;
    }

} // namespace

void SetCurveGeneratorAsker(CurveGeneratorAsker asker) { InstalledAsker() = std::move(asker); }

void GenerateRubberCurve(ProjektInfo* project, PlayListEntry* object)
{
    if (!project || !object || object->activeCurve == -1)
        return;
    const CurveGeneratorAsker& asker = InstalledAsker();
    int32_t const sourceKinds = object->sourceTrack ? object->sourceTrack->sampleFlags & kGeneratorSourceKinds : 0;
    CurveGeneratorSettings settings;
    // Returns before the curve is touched, so a cancelled question keeps the old points.
    if (!asker || !asker(sourceKinds, settings))
        return;
    GenerateRubberCurve(project, object, settings);
}

} // namespace vistrel
