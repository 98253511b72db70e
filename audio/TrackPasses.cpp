/*
 * Runs an edit over a track's samples in place, through one template loop shared by the 16-bit and
 * the float pass, which differ only in the reader and writer they hand over. Each block is read
 * into a buffer, given to the caller's function and written back to where it came from.
 * FinishProcess is a separate step, called once after the passes of all tracks.
 */
#include "audio/TrackPasses.h"

#include "engine/core/KeepProcessing.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/VPointer.h"
#include "engine/services/ShellService.h"
#include "engine/wave/SoundImport.h"

#include <algorithm>
#include <vector>

namespace vistrel {

namespace {

    template <typename T, typename Read, typename Write>
    bool Pass(SampleInfo* track, int64_t start, int64_t count, int32_t textId, int32_t index, int32_t total,
        bool withOverview, const std::function<void(T*, int64_t)>& change, Read read, Write write)
    {
        // A null track or an empty range counts as success and creates no pointer.
        if (!track || count <= 0)
            return true;
        int32_t const mode = kPointerRead | kPointerWrite | (withOverview ? kPointerOverview : 0);
        VPointer* p = CreateSamplePointer(track, start, mode, __FILE__, __LINE__);
        if (!p)
            return false;
        StartPointerProgress(p, start, start + count, textId, index, total);
        // The buffer's size is also the loop's step, so 40000 samples go as blocks of 16384, 16384
        // and 7232.
        std::vector<T> values(size_t(std::min(count, kPassBlock)));
        bool ok = true;
        for (int64_t done = 0; done < count; done += int64_t(values.size())) {
            if (!KeepGoing()) {
                ok = false;
                break;
            }
            int64_t const n = std::min<int64_t>(int64_t(values.size()), count - done);
            // Reading advances the pointer, so it is set back to the block's start; otherwise the
            // changed values would land on the following block.
            if (read(p, values.data(), n) != n || !MovePointer(p, start + done)) {
                ok = false;
                break;
            }
            change(values.data(), n);
            if (write(p, values.data(), n) != n) {
                ok = false;
                break;
            }
        }
        // Every exit from the loop arrives here, so the pointer is released after a failure or
        // cancel too. Blocks written by then stay changed.
        DeleteVPointer(p, __FILE__, __LINE__);
        return ok;
    }

} // namespace

int64_t ProjektSamples(const ProjektInfo& project, const SampleInfo& track)
{
    // Widened before multiplying, since frames times channels can exceed 32 bits.
    return std::min<int64_t>(int64_t(project.length) * TrackChannels(track), track.length);
}

int TrackChannels(const SampleInfo& track) { return track.channels == 2 ? 2 : 1; }

bool KeepGoing() { return KeepProcessing.load(std::memory_order_relaxed) != 0; }

bool ShortPass(SampleInfo* track, int64_t start, int64_t count, int32_t textId, int32_t index, int32_t total,
    bool withOverview, const std::function<void(int16_t* samples, int64_t n)>& change)
{
    return Pass<int16_t>(track, start, count, textId, index, total, withOverview, change, ReadShortSamples,
        WriteShortSamples);
}

bool FloatPass(SampleInfo* track, int64_t start, int64_t count, int32_t textId, int32_t index, int32_t total,
    bool withOverview, const std::function<void(float* samples, int64_t n)>& change)
{
    return Pass<float>(track, start, count, textId, index, total, withOverview, change, ReadFloatSamples,
        WriteFloatSamples);
}

// Needs a non-null project. The change is counted even when no flag is set.
void FinishProcess(ProjektInfo* project, int32_t after)
{
    ++project->changeCounter;
    if (after & kAfterRedraw)
        Shell().RedrawProjekt(project);
    if (after & kAfterSave)
        SaveWaveProjektIfFlagged(project);
    if (after & kAfterRefresh)
        RefreshProjekteUsingSource(project, false);
}

} // namespace vistrel
