/*
 * Finds the tracks the spectral editor works on and moves interleaved float frames between them
 * and a buffer. SpectralSourceOf describes the material once; both transfer functions then
 * translate that description into the arguments of the block routines.
 */
#include "Dsp/spectral/SpectralTrackIO.h"

#include <algorithm>

#include "Dsp/SampleBlockIO.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"

namespace vistrel {

SpectralSource SpectralSourceOf(ProjektInfo* project)
{
    SpectralSource s;
    SampleInfo* first = FirstTrack(project);
    if (!first)
        return SpectralSource { nullptr, nullptr, 0, 0, false };
    s.trackA = first;
    s.end = project->length;
    if (first->channels == 2) {
        s.channels = 2;
        // A second track is paired only if it is mono; otherwise the first track is used alone.
        s.interleaved = true;
    } else if (project->trackCount >= 2 && TrackAt(project, 1) && TrackAt(project, 1)->channels == 1) {
        s.trackB = TrackAt(project, 1);
        s.channels = 2;
    }
    return s;
}

bool ReadSpectralFrames(const SpectralSource& source, int64_t position, int32_t frames, float* out)
{
    // Clearing first makes everything outside [0, end) silent, since only the valid part is filled
    // below. At position -100 with 256 frames, 156 are read and land 100 frames into the buffer.
    std::fill(out, out + int64_t(frames) * source.channels, 0.0f);
    if (!source.trackA || frames <= 0)
        return source.trackA != nullptr;
    // Only positions inside [0, end) are read.
    int64_t const first = std::max<int64_t>(position, 0);
    int64_t const last = std::min<int64_t>(position + frames, source.end);
    if (first >= last)
        return true;
    BlockIoArgs a;
    a.workBuffer = out + (first - position) * source.channels;
    a.trackA = source.trackA;
    a.trackB = source.trackB;
    a.sourceLength = source.end;
    a.end = int32_t(last - first);
    a.trackPosition = first;
    // The mono flag sits in this field for reading, but in floatScaleOrSingleChannel for writing.
    a.singleChannelOrSkipFloor = source.channels == 1 ? 1 : 0;
    a.floatScaleOrSingleChannel = 1;
    return ReadSampleBlockAsFloat(a) != 0;
}

bool WriteSpectralFrames(const SpectralSource& source, int64_t position, int32_t frames, const float* in)
{
    if (!source.trackA || frames <= 0)
        return false;
    BlockIoArgs w;
    w.workBuffer = const_cast<float*>(in);
    w.trackA = source.trackA;
    w.trackB = source.trackB;
    // Unlike the read, the range is not cut here; RunSimplePass limits it to the requested stretch
    // beforehand.
    w.writeStart = position;
    w.writeEnd = position + frames;
    w.end = frames;
    w.trackPosition = position;
    w.singleChannelOrSkipFloor = -1;
    w.floatScaleOrSingleChannel = source.channels == 1 ? 1 : 0;
    w.floatScale = 1;
    w.divisor = 1.0f;
    return WriteFloatBlockToSample(w) != 0;
}

} // namespace vistrel
