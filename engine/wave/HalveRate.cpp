#include "engine/wave/HalveRate.h"

#include "engine/core/Lists.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/samples/VPointer.h"
#include "engine/services/EditingService.h"

#include <vector>

namespace vistrel {

namespace {

    // Keeps frames 0, 2, 4, ... of the track at its start and cuts it to
    // half its frames. A read and a write pointer walk the track together;
    // the write never overtakes the read.
    bool HalveTrack(SampleInfo* track)
    {
        int64_t const channels = track->channels == 2 ? 2 : 1;
        int64_t const frames = track->length / channels;
        int64_t const kept = (frames + 1) / 2;
        if (kept > 0) {
            VPointer* in = CreateSamplePointer(track, 0, kPointerRead, __FILE__, __LINE__);
            VPointer* out = CreateSamplePointer(track, 0, kPointerWrite | kPointerRead, __FILE__, __LINE__);
            bool ok = in && out;
            constexpr int64_t kFrames = 4096;
            std::vector<float> buffer(size_t(kFrames * 2 * channels));
            for (int64_t at = 0; ok && at < frames; at += kFrames * 2) {
                int64_t const n = std::min(kFrames * 2, frames - at) * channels;
                ok = ReadFloatSamples(in, buffer.data(), n) == n;
                int64_t w = 0;
                for (int64_t f = 0; f * channels < n; f += 2)
                    for (int64_t c = 0; c < channels; ++c)
                        buffer[size_t(w++)] = buffer[size_t(f * channels + c)];
                ok = ok && WriteFloatSamples(out, buffer.data(), w) == w;
            }
            FreeVPointer(out, __FILE__, __LINE__);
            FreeVPointer(in, __FILE__, __LINE__);
            if (!ok)
                return false;
        }
        return SetSampleSize(nullptr, track, kept * channels) == 1;
    }

} // namespace

int HalveSampleRate(ProjektInfo* project)
{
    if (!project || project->kind != kProjektWave)
        return 0;
    int32_t const oldLength = project->length;
    for (ListNode* node = FirstNode(&project->tracks); node; node = NextNode(node)) {
        auto* track = reinterpret_cast<SampleInfo*>(node);
        if (!HalveTrack(track))
            return 0;
        track->sampleRate /= 2;
    }
    project->length = (project->length + 1) / 2;
    project->rate /= 2;
    Editing().AdjustEntriesForEdit(project, oldLength, 0, 0, EditKind::Halve, 0.5);
    ++project->changeCounter;
    return 1;
}

} // namespace vistrel
