/*
 * Carries 16-bit stereo buffers through the aux sends, the track chain and the master chain. The
 * sends add track samples into two bus buffers held in the shared MixingState; ProcessMasterChain
 * later has ReturnAuxBus treat each returned bus, add it to the mix and clear it. So a block's
 * sends must be done before its master chain runs. Sums and gains here count their clamps in one
 * scratch counter, which ProcessMasterChain moves into the left or right counter after each master
 * gain. The two chains reset the clip counters when they start work, so counts wanted from earlier
 * steps have to be read before that.
 */
#include "audio/MixHelpers.h"

#include "audio/PlugInGraphs.h"

#include "audio/MixKernels.h"
#include "audio/MixSettings.h"
#include "audio/MixingState.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/services/EffectsService.h"
#include "imaging/FastMem.h"

#include <cstddef>
#include <algorithm>
#include <cstring>

namespace vistrel {

namespace {

    // Clamps to the 16-bit range and counts the clamp without knowing the channel: 40000 becomes
    // 32767 and adds one to scratch. A caller that needs counts per channel must move scratch away
    // between channels.
    inline int16_t SaturateScratch(int32_t v, ClipCounters& clips)
    {
        if (v > 32767) {
            ++clips.scratch;
            return 32767;
        }
        if (v < -32768) {
            ++clips.scratch;
            return -32768;
        }
        return int16_t(v);
    }

    // The project's master block when it has one, else the current one;
    // never allocates.
    MasterMixSettings& MasterOf(ProjektInfo* project)
    {
        if (project && project->masterMixSettings)
            return *static_cast<MasterMixSettings*>(project->masterMixSettings);
        // Dereferenced without a test, so a current master block must be set whenever the project
        // brings none.
        return *TheMixingState().currentMaster;
    }

    // A float gain as Q16, truncated.
    int32_t Q16(float gain) { return int32_t(gain * 65536.0f); }

    enum class RampDirection { Rising, Falling };

    // Shared body of the rising and falling sends. The caller orders g0 and g1 so that the
    // distance is not negative; the direction then only decides whether the step is added or
    // subtracted.
    int32_t SendRamp(const SampleInfo* track, int16_t* bus, const int16_t* samples, int32_t frames, int32_t g0,
        int32_t g1, RampDirection direction)
    {
        // Doubling turns the 0..16383 level into a Q15 gain, held in 16.16. The top level gives
        // 32766 x 65536, which still fits the 32-bit return value; 16384 would not.
        int64_t gain = int64_t(2) * g0 * 65536;
        // An empty block or absent bus returns the starting gain unchanged, and keeps the division
        // below from seeing zero frames.
        if (frames <= 0 || !bus)
            return int32_t(gain);
        int64_t const distance = direction == RampDirection::Rising ? int64_t(g1) - g0 : int64_t(g0) - g1;
        // 131072 is the same doubling times 65536. From 0 to 16383 over 512 frames the step is
        // 4194048, and 512 steps land exactly on 32766 x 65536. Where the division leaves a
        // remainder, the ramp ends slightly short of g1.
        int64_t const step = distance * 131072 / frames;
        ClipCounters& clips = TheClipCounters();
        bool const stereo = track && track->channels == 2;
        int32_t panL = 32767, panR = 32767;
        SendPanGains(track, panL, panR);
        for (int32_t i = 0; i < frames; ++i) {
            // The gain is read before it is stepped, so the first frame plays at g0.
            int32_t const g = int32_t(gain >> 16);
            int16_t* d = bus + 2 * i;
            if (stereo) {
                // A stereo source keeps its own left and right and ignores the pan gains. The gain
                // stays below 32768, so the product fits 32 bits.
                d[0] = SaturateScratch(d[0] + ((samples[2 * i] * g) >> 15), clips);
                d[1] = SaturateScratch(d[1] + ((samples[2 * i + 1] * g) >> 15), clips);
            } else {
                // Mono is scaled by the ramp first and by the pan second, each with its own
                // rounding down; merging the two gains would change low bits.
                int32_t const v = (samples[i] * g) >> 15;
                d[0] = SaturateScratch(d[0] + ((v * panL) >> 15), clips);
                d[1] = SaturateScratch(d[1] + ((v * panR) >> 15), clips);
            }
            gain = direction == RampDirection::Rising ? gain + step : gain - step;
        }
        return int32_t(gain);
    }

    // One aux return: gains, graph or reverb, into the mix, bus cleared.
    void ReturnAuxBus(MasterMixSettings& m, int bus, int16_t* samples, int32_t frames)
    {
        MixingState& state = TheMixingState();
        int16_t* buffer = state.auxBus[bus];
        // A block longer than the lent buffer is skipped whole, since the steps below touch all of
        // its frames.
        if (!buffer || frames > state.auxBusFrames)
            return;
        float const level = m.auxReturnLevel[bus];
        // The return joins the mix after ProcessMasterChain has applied the master gains, so the
        // bus needs them here, multiplied by its return level.
        float const gains[2] = { m.masterGainLeft * level, m.masterGainRight * level };
        for (int channel = 0; channel < 2; ++channel)
            if (gains[channel] != 1.0f)
                GainSaturate16(buffer + channel, frames, Q16(gains[channel]), 2);
        uint32_t const reverbOn = bus == 0 ? kMasterAux1Reverb : kMasterAux2Reverb;
        uint32_t const reverbOff = bus == 0 ? kMasterAux1ReverbOff : kMasterAux2ReverbOff;
        // A slot switched off lets its send pass as it is.
        if (void* graph = m.graphRefs[21 + bus]) {
            if (!(m.flags & (bus == 0 ? kMasterSlotAOff : kMasterSlotBOff)))
                Effects().ProcessPlugInGraph(graph, buffer, frames);
        }
        else if ((m.flags & reverbOn) && !(m.flags & reverbOff))
            ProcessReverb(m.reverb, buffer, 2 * frames, 2);
        // MixStereo counts samples, not frames, hence the doubling. Its clamps go to the left and
        // right counters, not to scratch.
        MixStereo(buffer, samples, 2 * frames, 0, 0);
        // Four bytes per stereo frame. The sends add to what the bus holds, so without this the
        // block would sound again in the next return.
        FastMemZero(buffer, size_t(frames) * 4);
    }

} // namespace

void SetAuxBusBuffers(int16_t* bus1, int16_t* bus2, int32_t frames) noexcept
{
    MixingState& state = TheMixingState();
    state.auxBus[0] = bus1;
    state.auxBus[1] = bus2;
    state.auxBusFrames = frames;
}

int16_t* GetAuxBusBuffer(int32_t n) noexcept { return n == 0 || n == 1 ? TheMixingState().auxBus[n] : nullptr; }

void ClearAuxBuses(ProjektInfo* project, int32_t frames) noexcept
{
    if (frames <= 0)
        return;
    MixingState& state = TheMixingState();
    uint32_t const flags = MasterOf(project).flags;
    // Limited to the lent length so a long block can't clear past the buffer; 512 frames are 2048
    // bytes.
    size_t const bytes = size_t(std::min(frames, state.auxBusFrames)) * 4;
    if ((flags & kMasterAux1InUse) && state.auxBus[0])
        FastMemZero(state.auxBus[0], bytes);
    if ((flags & kMasterAux2InUse) && state.auxBus[1])
        FastMemZero(state.auxBus[1], bytes);
}

void SendTrackToAuxBuses(
    ProjektInfo* project, SampleInfo& track, const int16_t* samples, int32_t frames, int32_t offset) noexcept
{
    uint32_t const flags = MasterOf(project).flags;
    if (frames <= 0 || offset < 0 || (flags & kMasterNoAuxSends))
        return;
    MixingState& state = TheMixingState();
    // Cuts the piece to what is left of the bus after the offset: with 1024 frames lent, 256
    // frames at offset 896 send only 128. An offset at or past the end sends nothing.
    frames = std::min(frames, state.auxBusFrames - offset);
    if (frames <= 0)
        return;
    TrackMixSettings const& mix = TrackMix(track);
    uint32_t const inUse[2] = { kMasterAux1InUse, kMasterAux2InUse };
    for (int n = 0; n < 2; ++n)
        if ((flags & inUse[n]) && mix.auxSendLevel[n] != 0 && state.auxBus[n])
            AddToAuxBus(state.auxBus[n] + 2 * int64_t(offset), samples, frames, mix.auxSendLevel[n]);
}

void AddToAuxBus(int16_t* bus, const int16_t* samples, int32_t frames, int32_t level) noexcept
{
    ClipCounters& clips = TheClipCounters();
    // The product is taken in 64 bits, so a large level can't overflow it. The shift rounds down:
    // level 16384 turns -3 into -2.
    for (int32_t i = 0; i < 2 * frames; ++i)
        bus[i] = SaturateScratch(bus[i] + int32_t((int64_t(level) * samples[i]) >> 15), clips);
}

void SendPanGains(const SampleInfo* track, int32_t& left, int32_t& right) noexcept
{
    if (!track) {
        left = right = 32767;
        return;
    }
    int32_t const p = track->pan;
    // Only the side away from the pan is lowered: p = 16384 gives left 16383 and right 32768, p =
    // -16384 gives left 32768 and right 16384. At p = 0 the left gain is 32767, just under unity,
    // so a left sample of 1000 becomes 999.
    if (p < 0) {
        left = 32768;
        right = 32768 + p;
    } else {
        left = 32767 - p;
        right = 32768;
    }
}

void SendMonoToAux(const SampleInfo* track, int16_t* bus, const int16_t* samples, int32_t frames, int32_t g) noexcept
{
    int32_t panL = 32767, panR = 32767;
    SendPanGains(track, panL, panR);
    // Level and pan are merged once, since neither changes within the block. At centre, g = 16384
    // gives gL = 16383 and gR = 16384.
    int32_t const gL = int32_t((int64_t(g) * panL) >> 15), gR = int32_t((int64_t(g) * panR) >> 15);
    ClipCounters& clips = TheClipCounters();
    for (int32_t i = 0; i < frames; ++i) {
        int32_t const x = samples[i];
        bus[2 * i] = SaturateScratch(bus[2 * i] + int32_t((int64_t(gL) * x) >> 15), clips);
        bus[2 * i + 1] = SaturateScratch(bus[2 * i + 1] + int32_t((int64_t(gR) * x) >> 15), clips);
    }
}

int32_t SendRampToAux(const SampleInfo* track, int16_t* bus, const int16_t* samples, int32_t frames, int32_t g0,
    int32_t g1) noexcept
{
    return SendRamp(track, bus, samples, frames, g0, g1, RampDirection::Rising);
}

int32_t SendFallingRampToAux(const SampleInfo* track, int16_t* bus, const int16_t* samples, int32_t frames,
    int32_t g0, int32_t g1) noexcept
{
    return SendRamp(track, bus, samples, frames, g0, g1, RampDirection::Falling);
}

void GainSaturate16(int16_t* samples, int32_t count, int32_t gainQ16, int32_t step) noexcept
{
    ClipCounters& clips = TheClipCounters();
    for (int32_t i = 0; i < count; ++i) {
        // The step counts samples, so 2 stays on one channel of a stereo buffer. The index is
        // widened first so that it can't overflow 32 bits.
        int16_t& x = samples[std::ptrdiff_t(i) * step];
        int64_t const v = (int64_t(x) * gainQ16) >> 16;
        // The 64-bit result is narrowed only after a clamp to 65536 either way. That range lies
        // outside 16 bits, so an excessive value is still clamped and counted: 20000 at gain
        // 131072 gives 40000, then 32767.
        x = SaturateScratch(int32_t(std::clamp<int64_t>(v, -65536, 65536)), clips);
    }
}

int32_t StereoPeakMagnitudes(const int16_t* frames, int32_t count, int32_t* peakLeft, int32_t* peakRight,
    int32_t stride) noexcept
{
    // Starting from the caller's peaks lets a long buffer be scanned in pieces.
    int32_t left = *peakLeft, right = *peakRight;
    const auto* p = reinterpret_cast<const uint8_t*>(frames);
    for (int32_t i = 0; i < count; ++i) {
        int16_t l, r;
        // Copying bytes allows any stride, even one that leaves the samples unaligned.
        std::memcpy(&l, p, 2);
        std::memcpy(&r, p + 2, 2);
        left = std::max(left, std::abs(std::max<int32_t>(l, -32767)));
        right = std::max(right, std::abs(std::max<int32_t>(r, -32767)));
        p += stride + 2;
    }
    *peakLeft = left;
    *peakRight = right;
    return left;
}

void MuteChannel(int16_t* buffer, int32_t first, int32_t count, int32_t strideBytes) noexcept
{
    // The start is counted in samples but the stride in bytes: first 1 with stride 4 mutes the
    // right channel.
    auto* p = reinterpret_cast<uint8_t*>(buffer + first);
    for (int32_t i = 0; i < count; ++i, p += strideBytes)
        std::memset(p, 0, 2);
}

void ProcessTrackChain(ProjektInfo* project, SampleInfo& track, int32_t trackIndex, int16_t* samples,
    int32_t frames) noexcept
{
    (void)trackIndex;
    // The equaliser bypass of the master block skips the whole track chain here, graph included,
    // whereas ProcessMasterChain skips only its bands for it. This return also leaves the clip
    // counters as they were.
    if (frames < 1 || (MasterOf(project).flags & kMasterEqBypass))
        return;
    ResetClipCounters();
    TrackMixSettings& mix = TrackMix(track);
    if ((mix.flags & kTrackMixGraphOn) && mix.graphRef)
        Effects().ProcessPlugInGraph(mix.graphRef, samples, frames);
    for (auto& band : mix.eqBands) {
        // The band's position in eqBands picks its filter state, so the two arrays must keep the
        // same order.
        if (band.gain != 0.0f)
            EqBand(mix.eqBandStates[&band - mix.eqBands].state, samples, frames, 2, 2);
    }
}

void ProcessMasterChain(int16_t* samples, int32_t frames) noexcept
{
    if (frames < 1)
        return;
    MasterMixSettings& m = *TheMixingState().currentMaster;
    ResetClipCounters();
    ClipCounters& clips = TheClipCounters();
    if ((m.flags & kMasterGraphOn) && m.graphRefs[20])
        Effects().ProcessPlugInGraph(m.graphRefs[20], samples, frames);
    if (m.masterGainLeft != 1.0f) {
        GainSaturate16(samples, frames, Q16(m.masterGainLeft), 2);
        // Both gain passes count in scratch, so it is emptied into the left counter before the
        // right pass can add to it.
        clips.left += clips.scratch;
        clips.scratch = 0;
    }
    if (m.masterGainRight != 1.0f) {
        GainSaturate16(samples + 1, frames, Q16(m.masterGainRight), 2);
        clips.right += clips.scratch;
        clips.scratch = 0;
    }
    if (!(m.flags & kMasterEqBypass)) {
        for (int b = 0; b < 5; ++b)
            if (m.eqBands[b].gain != 0.0f)
                EqBand(m.eqBandStates[b], samples, frames, 2, 2);
    }
    // The returns come last, so the master graph and bands do not act on them.
    if (m.flags & kMasterAux1Returned)
        ReturnAuxBus(m, 0, samples, frames);
    if (m.flags & kMasterAux2Returned)
        ReturnAuxBus(m, 1, samples, frames);
}

bool AuxReverbRinging() noexcept
{
    // These conditions must match the reverb branch of ReturnAuxBus. A graph in the slot rules the
    // reverb out even when that slot is switched off.
    MasterMixSettings& m = *TheMixingState().currentMaster;
    uint32_t const returned[2] = { kMasterAux1Returned, kMasterAux2Returned };
    uint32_t const on[2] = { kMasterAux1Reverb, kMasterAux2Reverb };
    uint32_t const off[2] = { kMasterAux1ReverbOff, kMasterAux2ReverbOff };
    // The two buses share the one reverb.
    for (int bus = 0; bus < 2; ++bus)
        if ((m.flags & returned[bus]) && !m.graphRefs[21 + bus] && (m.flags & on[bus])
            && !(m.flags & off[bus]))
            return IsReverbRinging(m.reverb);
    return false;
}

bool IsTrackMixed(const ProjektInfo* project, const SampleInfo* track, int32_t selector) noexcept
{
    // Mode 1 answers before the track is looked at, so even a null track counts as mixed;
    // otherwise a null track is not.
    if (project && project->playbackArrangementMode == 1)
        return true;
    return track && reinterpret_cast<const TrackMixSettings*>(track->mixSettings)->outputAssignment == selector;
}

} // namespace vistrel
