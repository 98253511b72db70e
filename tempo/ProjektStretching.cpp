#include "tempo/ProjektStretching.h"

#include "editing/ResampleKernels.h"
#include "editing/RangeMarkerHelpers.h"
#include "engine/core/KeepProcessing.h"
#include "engine/core/Lists.h"
#include "engine/projects/ObjectPlayState.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/Overview.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/VPointer.h"
#include "tempo/BeatAnalysisRuns.h"
#include "tempo/BeatMarkers.h"
#include "tempo/GlobalStretchCore.h"
#include "tempo/ObjectStretcher.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace vistrel {

namespace {

    constexpr int32_t kBlockFrames = 8000;

    // The tracks of a wave project as stereo frames: one interleaved stereo
    // track, two mono tracks (left and right) or one mono track (both
    // sides the same).
    struct TrackFrames {
        VPointer* left = nullptr;
        VPointer* right = nullptr; ///< null when the left pointer is interleaved or mono
        bool interleaved = false;
        int64_t length = 0; ///< frames
        int64_t position = 0; ///< next frame

        // `bytesPerSample` 2 (16-bit) or 4 (32-bit float): the width the
        // first track must have.
        bool Open(ProjektInfo* project, int32_t mode, int32_t bytesPerSample)
        {
            ListNode* first = FirstNode(&project->tracks);
            if (!first || AsTrack(first)->memBytesPerSample != bytesPerSample)
                return false;
            SampleInfo* a = AsTrack(first);
            interleaved = a->channels == 2;
            length = project->length;
            left = CreateSamplePointer(a, 0, mode, __FILE__, __LINE__);
            if (!left)
                return false;
            ListNode* second = NextNode(first);
            if (!interleaved && second && AsTrack(second)->memBytesPerSample == bytesPerSample) {
                right = CreateSamplePointer(AsTrack(second), 0, mode, __FILE__, __LINE__);
                if (!right)
                    return false;
            }
            return true;
        }

        ~TrackFrames()
        {
            DeleteVPointer(right, __FILE__, __LINE__);
            DeleteVPointer(left, __FILE__, __LINE__);
        }

        // Stereo frames (16-bit, or float as the float tracks hold them)
        // from the running position, zeros past the end.
        template <typename Sample> void Read(Sample* out, int32_t frames)
        {
            for (int32_t i = 0; i < frames; ++i, ++position) {
                if (position >= length) {
                    out[2 * i] = out[2 * i + 1] = 0;
                    continue;
                }
                auto const l = Sample(ReadFloatSample(left));
                auto const r = interleaved ? Sample(ReadFloatSample(left)) : right ? Sample(ReadFloatSample(right)) : l;
                out[2 * i] = l;
                out[2 * i + 1] = r;
            }
        }

        // Stereo frames into the tracks at the running position, up to the end.
        template <typename Sample> void Write(const Sample* in, int32_t frames)
        {
            for (int32_t i = 0; i < frames && position < length; ++i, ++position) {
                WriteFloatSample(left, float(in[2 * i]));
                if (interleaved)
                    WriteFloatSample(left, float(in[2 * i + 1]));
                else if (right)
                    WriteFloatSample(right, float(in[2 * i + 1]));
            }
        }
    };

    // The offline play state: its refill reads the source's tracks.
    struct OfflineSource {
        EntryPlayState state {};
        TrackFrames frames;
    };

    static_assert(std::is_standard_layout_v<EntryPlayState>);

    void RefillFromTracks(EntryPlayState* state)
    {
        auto* source = reinterpret_cast<OfflineSource*>(state);
        if (!state->inputBuffer || state->inputBytes <= 0)
            return;
        if (state->sampleFormat == 0)
            source->frames.Read(static_cast<int16_t*>(state->inputBuffer), state->inputBytes / 4);
        else
            source->frames.Read(static_cast<float*>(state->inputBuffer), state->inputBytes / 8);
    }

} // namespace

namespace {

    // Runs the engine over the whole source into the destination: aligned
    // grains, or with `beats` slices cut at those source frames.
    int RunEngineOverProjekt(ProjektInfo* source, ProjektInfo* destination, double factor, const std::vector<int32_t>* beats)
    {
        if (!source || !destination || !(factor >= double(1.0f / kStretchMaxSpeed))
            || !(factor <= double(1.0f / kStretchMinSpeed)) || source->length <= 0 || destination->length <= 0)
            return 0;
        // 16-bit tracks go through the engine as 16-bit frames, 32-bit
        // float tracks as float frames.
        ListNode* first = FirstNode(&source->tracks);
        int32_t const width = first ? AsTrack(first)->memBytesPerSample : 0;
        if (width != 2 && width != 4)
            return 0;
        bool const isFloat = width == 4;
        OfflineSource in;
        TrackFrames out;
        if (!in.frames.Open(source, kPointerRead, width) || !out.Open(destination, kPointerRead | kPointerWrite, width))
            return 0;
        StartPointerProgress(
            in.frames.left, 0, in.frames.interleaved ? 2 * source->length : source->length, kTextResampling, 0, 1);
        std::vector<int16_t> block16(isFloat ? 0 : size_t(2 * kBlockFrames));
        std::vector<float> blockFloat(isFloat ? size_t(2 * kBlockFrames) : 0);
        EntryPlayState& state = in.state;
        state.refill = RefillFromTracks;
        state.sampleFormat = isFloat ? 1 : 0;
        state.stretchKind = beats ? kStretchMethodBeatSlices : kStretchMethodGrains;
        state.speed = 1.0 / factor;
        state.pitch = 0.0f;
        state.output = isFloat ? static_cast<void*>(blockFloat.data()) : static_cast<void*>(block16.data());
        state.outputBytes = kBlockFrames * (isFloat ? 8 : 4);
        CreateObjectStretcher(&state);
        auto* holder = static_cast<ObjectStretcher*>(state.stretchEngine);
        if (!holder) 
            return 0;
        if (beats) {
            // The slices follow the given beats, no analysis of their own.
            holder->stretchLevel = 2;
            holder->beats = beats->data();
            holder->beatCount = int32_t(beats->size());
        }
        KeepProcessing = 1;
        bool made = true;
        while (out.position < out.length && KeepProcessing.load()) {
            if (StretchObjectBlock(&state, nullptr) <= 0) {
                made = false;
                break;
            }
            if (isFloat)
                out.Write(blockFloat.data(), kBlockFrames);
            else
                out.Write(block16.data(), kBlockFrames);
        }
        DestroyObjectStretcher(&state);
        if (!made)
            return 0;
        BuildProjektPeaks(destination, 0, destination->length);
        destination->changeCounter = source->changeCounter + 1;
        KeepProcessing = 1;
        return 1;
    }

    // The beats the destination's markers give (it holds the source's
    // markers at their source positions): the source beat list as the
    // stretch takes it, ascending positions above 0.
    std::vector<int32_t> CollectedBeats()
    {
        std::vector<int32_t> beats;
        GlobalStretchCore& g = TheGlobalStretchCore();
        if (!CollectMarkerPositions())
            return beats;
        // Markers at 0 come first as zeros; the first zero after a beat
        // ends the list.
        int32_t const n = std::min(g.destination->markerCount, kBeatListCapacity);
        for (int32_t i = 0; i < n; ++i) {
            int32_t const p = g.core.beatList[i];
            if (p == 0 && !beats.empty())
                break;
            if (p > 0 && (beats.empty() || p > beats.back()))
                beats.push_back(p);
        }
        return beats;
    }

} // namespace

int StretchProjektWithCore(ProjektInfo* source, ProjektInfo* destination, double factor)
{
    return RunEngineOverProjekt(source, destination, factor, nullptr);
}

int StretchProjektByBeatMarkers(ProjektInfo* source, ProjektInfo* destination, double factor, bool detect)
{
    if (!source || !destination)
        return 0;
    ClearGlobalStretchCore();
    GlobalStretchCore& g = TheGlobalStretchCore();
    g.source = source;
    g.destination = destination;
    g.core.stretchMode = kStretchBeatSlices;
    std::vector<int32_t> beats;
    if (AllocStretchBuffers(&g.core)) {
        if (!detect) {
            if (BeatMarkersUsableForStretch())
                beats = CollectedBeats();
        } else {
            // The detected beats replace the markers for the stretch only.
            bool const saved = SaveMarkerPositions() != 0;
            if (TrackBeatsOfProjekt(source, destination, 0) && BeatMarkersPlausible(source, destination, 0)
                && BeatMarkersUsableForStretch())
                beats = CollectedBeats();
            if (saved) {
                RestoreBeatMarkers();
            } else {
                DeleteCursorsInRange(destination, 0, source->length, nullptr, true);
            }
        }
    }
    FreeBeatInputBuffers();
    ClearGlobalStretchCore();
    KeepProcessing = 1;
    if (beats.empty())
        return 0;
    return RunEngineOverProjekt(source, destination, factor, &beats);
}

} // namespace vistrel
