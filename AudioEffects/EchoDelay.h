#pragma once
// The echo and delay family of the echo slot. Every member keeps a ring of
// delayed samples and has three parameters: "dry/wet relation", "delay
// length" (samples of the interleaved stream, two per stereo frame) and
// "feedback". The feedback echo leaves a set of taps behind each sample, or
// recirculates at the highest feedback; `CReverbFeedback` is a five-tap
// delay. The concrete classes only set the delay range and the defaults.
//
// Thread: parameter changes on the user-interface thread, processing on the
// refill thread. The feedback echo runs under the effect's own lock; the
// ring memory is taken by the first buffer after a local play start (or a
// change of the feedback count) and given back at the local play stop.

#include "AudioEffects/AudioEffect.h"
#include "AudioEffects/RingBuffer.h"
#include "platform/win/Sync.h"

namespace vistrel {

/// The parameter ids of the echo family.
enum : int32_t {
    kEchoWet = 0, ///< "dry/wet relation", 0..1; 0 is off
    kEchoDelay = 1, ///< "delay length", samples of the interleaved stream
    kEchoFeedback = 2, ///< "feedback", 1..5; 5 recirculates
};

/// One row of the family's table: the delay range of the ring and the
/// three parameter definitions.
struct EchoDefinition {
    int32_t minimumDelay, maximumDelay;
    float wet, delayMinimum, delayMaximum, delay, feedback;
};

class CEchoDelay : public CAudioEffect {
public:
    CEchoDelay(int32_t minimumDelay, int32_t maximumDelay);
    ~CEchoDelay() override;

    /// Axis 0 moves "dry/wet relation", axis 1 "delay length", with
    /// notification, without clamping.
    const int32_t* SetControlPosition(int32_t axis, float position) override;
    float GetControlPosition(int32_t axis) override;
    /// False while "dry/wet relation" is 0; otherwise switched on and not
    /// bypassed.
    bool IsActive() override;
    /// Setting the input or output format of an active echo takes its ring,
    /// so that processing finds it there.
    int32_t SetFormat(int32_t selector, int32_t value) override;
    /// Gives the ring memory back.
    int32_t OnLocalPlayStop() override;
    /// The feedback echo in place. -3 for a null buffer or fewer than 4
    /// bytes, -2 when the ring cannot be had, else 0.
    int32_t ProcessBlock(void* buffer, int32_t bytes) override;
    int32_t GetObjectSize() override { return int32_t(sizeof(CEchoDelay)); }

    int32_t RingBytes() const { return m_ring.Size(); }

protected:
    void Define(const EchoDefinition& d);
    /// The ring for the current feedback, taken afresh (cleared) when it is
    /// missing or the feedback count changed; false when memory is short.
    /// Under the effect's lock.
    virtual bool HaveRing();

    win::CriticalSection m_lock;
    int32_t m_minimumDelay;
    int32_t m_maximumDelay;
    int32_t m_feedbackCount = -1; ///< of the last allocation
    CRingBuffer m_ring;
};

class CEchoFeedback : public CEchoDelay {
public:
    using CEchoDelay::CEchoDelay;
    int32_t GetTypeId() override { return 42; }
};

class COneDelay : public CEchoDelay {
public:
    using CEchoDelay::CEchoDelay;
    int32_t GetTypeId() override { return 52; }
};

/// The multi-tap delay.
class CReverbFeedback : public CEchoDelay {
public:
    using CEchoDelay::CEchoDelay;
    int32_t GetTypeId() override { return 54; }
    /// The ring of maximum delay x 2 bytes, taken when missing.
    bool HaveRing() override;
    /// The five-tap delay in place, without a lock; "feedback" is not used.
    /// Nothing (and 0) for a null or short buffer, while inactive, or when
    /// the ring cannot be had.
    int32_t ProcessBlock(void* buffer, int32_t bytes) override;
};

/// An echo preset class: a `Base` of the family built from one table row,
/// reporting `TypeId`.
template <typename Base, int32_t TypeId> class CEchoPreset : public Base {
public:
    explicit CEchoPreset(const EchoDefinition& d)
        : Base(d.minimumDelay, d.maximumDelay)
    {
        this->Define(d);
        this->Reset();
    }
    int32_t GetTypeId() override { return TypeId; }
    int32_t GetObjectSize() override { return int32_t(sizeof(CEchoPreset)); }
};

/// The preset classes the factory builds (ids 43..51, 53, 55).
CAudioEffect* CreateEchoPreset(int32_t typeId);

using CUltraShortEF = CEchoPreset<CEchoFeedback, 43>;
using CMediumEF = CEchoPreset<CEchoFeedback, 44>;
using CLongEF = CEchoPreset<CEchoFeedback, 45>;
using CEchoNone = CEchoPreset<CEchoFeedback, 46>;
using CEcho8 = CEchoPreset<CEchoFeedback, 47>;
using CEcho4 = CEchoPreset<CEchoFeedback, 48>;
using CEcho2 = CEchoPreset<CEchoFeedback, 49>;
using CEchoNormal = CEchoPreset<CEchoFeedback, 50>;
using CEchoMetallic = CEchoPreset<CEchoFeedback, 51>;
using COneDelayNormal = CEchoPreset<COneDelay, 53>;
using CMultiTapNormal = CEchoPreset<CReverbFeedback, 55>;

} // namespace vistrel
