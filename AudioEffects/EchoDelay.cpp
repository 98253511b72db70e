/*
 * Runs echo effects over a ring of past samples that survives from one buffer to the next.
 * Parameters are read afresh for each block, the ring is obtained on demand by HaveRing, and the
 * kernels do the mixing. Ring size and offset are kept in bytes and converted to samples around
 * each kernel call. CReverbFeedback replaces the feedback kernel with a multi-tap one and has its
 * own ring size. CreateEchoPreset pairs type ids with classes and defaults.
 */
#include "AudioEffects/EchoDelay.h"

#include "AudioEffects/AudioEffectState.h"
#include "AudioEffects/EasyControl.h"
#include "AudioEffects/EffectClipCount.h"
#include "Dsp/EchoKernels.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace vistrel {

namespace {

    // minimum and maximum delay of the ring; wet, delay range and default,
    // feedback default.
    constexpr EchoDefinition kUltraShort { 0, 441, 0.78f, 0, 441, 0, 5 };
    constexpr EchoDefinition kEchoMedium { 4410, 17240, 0.78f, 4410, 17240, 10000, 5 };
    constexpr EchoDefinition kLong { 0, 88200, 0.78f, 0, 88200, 44100, 2 };
    constexpr EchoDefinition kEchoNone { 2205, 88200, 0.0f, 2205, 88200, 22050, 5 };
    constexpr EchoDefinition kNote { 2205, 88200, 0.75f, 2205, 88200, 22050, 1 };
    constexpr EchoDefinition kNormal { 2205, 88200, 0.6f, 2205, 88200, 22050, 5 };
    constexpr EchoDefinition kMetallic { 44, 2205, 0.78f, 44.1f, 2205, 882, 5 };
    // The ring's limit and the parameter's range are separate: here the ring allows 44100 while
    // the delay can be set only up to 11025.
    constexpr EchoDefinition kOneDelay { 0, 44100, 0.8f, 0, 11025, 11025, 1 };
    constexpr EchoDefinition kMultiTap { 0, 88200, 0.66f, 0, 88200, 34839, 1 };

    bool IsFloatKind(CAudioEffect& effect)
    {
        int32_t kind = 1;
        effect.GetFormat(3, &kind);
        return kind == 2;
    }

} // namespace

CEchoDelay::CEchoDelay(int32_t minimumDelay, int32_t maximumDelay)
    : CAudioEffect(FXSW_OFF, FXF_READ | FXF_IN_PLACE)
    , m_minimumDelay(minimumDelay)
    , m_maximumDelay(maximumDelay)
{
}

CEchoDelay::~CEchoDelay() = default;

// Registers only the parameters. The ring limits come through the constructor, so a delay range
// reaching past them would not fit the ring.
void CEchoDelay::Define(const EchoDefinition& d)
{
    AddParameter(kEchoWet, "dry/wet relation", 0.0f, 1.0f, d.wet);
    AddParameter(kEchoDelay, "delay length", d.delayMinimum, d.delayMaximum, d.delay);
    AddParameter(kEchoFeedback, "feedback", 1.0f, 5.0f, d.feedback);
}

const int32_t* CEchoDelay::SetControlPosition(int32_t axis, float position)
{
    if (axis != 0 && axis != 1)
        return CAudioEffect::SetControlPosition(axis, position);
    return MoveParameterByControl(*this, axis, axis == 0 ? kEchoWet : kEchoDelay, position, false);
}

float CEchoDelay::GetControlPosition(int32_t axis)
{
    if (axis != 0 && axis != 1)
        return 0.0f;
    return ControlPositionOf(*this, axis == 0 ? kEchoWet : kEchoDelay);
}

bool CEchoDelay::IsActive()
{
    // With no wet part the block is left as it is and nothing is written to the ring.
    if (GetParameterValue(kEchoWet) == 0.0f)
        return false;
    return IsOn(false) && !IsBypassed(false);
}

// Takes no lock itself; SetFormat and CEchoDelay::ProcessBlock hold m_lock around it, since it may
// replace the memory being played from.
bool CEchoDelay::HaveRing()
{
    float minimum = 0, maximum = 0, defaultValue = 0;
    GetParameterInfo(kEchoFeedback, &minimum, &maximum, &defaultValue);
    float const feedback = GetParameterValue(kEchoFeedback);
    int32_t const count = int32_t(feedback);
    // Only the whole part of the feedback counts: going from 3.2 to 3.7 keeps the ring, going to 4
    // allocates a new one.
    if (!m_ring.Memory() || count != m_feedbackCount) {
        int32_t size = m_maximumDelay * 4;
        // Below the maximum feedback the ring is enlarged by that maximum. With a limit of 88200
        // and a maximum of 5, feedback 5 needs 352800 bytes and feedback 1 needs 1764000.
        if (feedback < maximum)
            size *= std::max(int32_t(maximum), 1);
        if (!m_ring.Allocate(size))
            return false;
    }
    // Stored only after the allocation succeeded, so a failed change of count is tried again on
    // the next call.
    m_feedbackCount = count;
    return true;
}

// Independent of the feedback value: once allocated, the ring is kept whatever the parameters
// become.
bool CReverbFeedback::HaveRing() { return m_ring.Memory() || m_ring.Allocate(m_maximumDelay * 2); }

int32_t CEchoDelay::SetFormat(int32_t selector, int32_t value)
{
    int32_t const result = CAudioEffect::SetFormat(selector, value);
    // Prepares the ring ahead of the first block. A failure is not reported here, because
    // ProcessBlock asks again and returns the error.
    if (result == 0 && (selector == 4 || selector == 5) && IsActive()) {
        win::CriticalSectionGuard guard(m_lock);
        HaveRing();
    }
    return result;
}

int32_t CEchoDelay::OnLocalPlayStop()
{
    win::CriticalSectionGuard guard(m_lock);
    // Dropping the ring also drops the old echoes; a later block obtains memory again through
    // HaveRing.
    m_ring.Release();
    return 0;
}

int32_t CEchoDelay::ProcessBlock(void* buffer, int32_t bytes)
{
    if (!buffer || bytes < 4)
        return AFX_ERR_NULL;
    if (!IsActive())
        return 0;
    win::CriticalSectionGuard guard(m_lock);
    if (!HaveRing())
        return AFX_ERR_FAILED;
    float minimum = 0, maximum = 0, defaultValue = 0;
    GetParameterInfo(kEchoFeedback, &minimum, &maximum, &defaultValue);
    int32_t const feedbackMaximum = std::max(int32_t(maximum), 1);
    // Read after HaveRing, so the count matches the ring just checked or allocated.
    int32_t const count = m_feedbackCount;
    FeedbackEchoSettings const s { GetParameterValue(kEchoWet), int32_t(GetParameterValue(kEchoDelay)), count,
        feedbackMaximum };
    if (IsFloatKind(*this)) {
        EchoRing<float> ring { reinterpret_cast<float*>(m_ring.Memory()), m_ring.Size() / 4, m_ring.Offset() / 4 };
        auto* samples = static_cast<float*>(buffer);
        int32_t const n = bytes / 4;
        // The float samples are brought to the 16-bit scale for the kernel and divided back
        // afterwards; both loops must cover the same n samples.
        for (int32_t i = 0; i < n; ++i)
            samples[i] *= 32768.0f;
        FeedbackEcho(samples, n, ring, s);
        for (int32_t i = 0; i < n; ++i)
            samples[i] /= 32768.0f;
        // The position is a sample index, so it is multiplied by the sample size before storing.
        // Skipping this would make the next block start at the old place in the ring.
        m_ring.SetOffset(ring.position * 4);
    } else {
        EchoRing<int16_t> ring { reinterpret_cast<int16_t*>(m_ring.Memory()), m_ring.Size() / 2, m_ring.Offset() / 2 };
        FeedbackEcho(static_cast<int16_t*>(buffer), bytes / 2, ring, s);
        m_ring.SetOffset(ring.position * 2);
    }
    return 0;
}

int32_t CReverbFeedback::ProcessBlock(void* buffer, int32_t bytes)
{
    if (!buffer || bytes < 4 || !IsActive())
        return 0;
    // Unlike the base, a missing buffer or ring is answered with 0 and the sound passes unchanged.
    if (!HaveRing())
        return 0;
    float const wet = GetParameterValue(kEchoWet);
    MultiTapPlan const plan = PlanMultiTap(wet, int32_t(GetParameterValue(kEchoDelay)));
    if (IsFloatKind(*this)) {
        EchoRing<float> ring { reinterpret_cast<float*>(m_ring.Memory()), m_ring.Size() / 4, m_ring.Offset() / 4 };
        auto* samples = static_cast<float*>(buffer);
        int32_t const count = bytes / 4;
        for (int32_t i = 0; i < count; ++i)
            samples[i] *= 32768.0f;
        // The float kernel takes the wet level besides the plan, while the 16-bit one gets it
        // through the plan alone. The kernel's result feeds the clip count in both branches.
        AddEffectClips(MultiTapDelay(samples, count, ring, plan, wet));
        for (int32_t i = 0; i < count; ++i)
            samples[i] /= 32768.0f;
        m_ring.SetOffset(ring.position * 4);
    } else {
        EchoRing<int16_t> ring { reinterpret_cast<int16_t*>(m_ring.Memory()), m_ring.Size() / 2, m_ring.Offset() / 2 };
        AddEffectClips(MultiTapDelay(static_cast<int16_t*>(buffer), bytes / 2, ring, plan));
        m_ring.SetOffset(ring.position * 2);
    }
    return 0;
}

CAudioEffect* CreateEchoPreset(int32_t typeId)
{
    // The caller owns the new object. Null means either an id without a case, such as 52, or a
    // failed allocation.
    switch (typeId) {
    case 43: return new (std::nothrow) CUltraShortEF(kUltraShort);
    case 44: return new (std::nothrow) CMediumEF(kEchoMedium);
    case 45: return new (std::nothrow) CLongEF(kLong);
    case 46: return new (std::nothrow) CEchoNone(kEchoNone);
    // Types 47 to 49 share one set of defaults, so whatever sets them apart must lie in their
    // classes.
    case 47: return new (std::nothrow) CEcho8(kNote);
    case 48: return new (std::nothrow) CEcho4(kNote);
    case 49: return new (std::nothrow) CEcho2(kNote);
    case 50: return new (std::nothrow) CEchoNormal(kNormal);
    case 51: return new (std::nothrow) CEchoMetallic(kMetallic);
    case 53: return new (std::nothrow) COneDelayNormal(kOneDelay);
    case 55: return new (std::nothrow) CMultiTapNormal(kMultiTap);
    default: return nullptr;
    }
}

} // namespace vistrel
