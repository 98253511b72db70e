#pragma once
// The life-cycle state and run-time flags of an audio effect in one 32-bit
// word, the lock that serialises every change of an effect, and the return
// codes of all effect operations.

#include "platform/win/Sync.h"

#include <cstdint>

namespace vistrel {

/// Return codes of effect operations; positive values are counts where an
/// operation says so.
enum : int32_t {
    AFX_OK = 0,
    AFX_ERR_UNSUPPORTED = -1,
    AFX_ERR_FAILED = -2,
    AFX_ERR_NULL = -3,
    AFX_ERR_NOT_PLAYING = -4,
    AFX_ERR_NOT_OPEN = -6,
    AFX_ERR_NOT_FOUND = -7,
    AFX_ERR_FORMAT = -8,
};

/// States, in the low byte of the state word.
inline constexpr uint32_t
    EFFECT_STATE_UNKNOWN = 0,
    EFFECT_CLOSED = 1,
    EFFECT_OPENED = 2,
    EFFECT_BARE_TEMPLATE = 3,
    EFFECT_HAS_PARAMETER = 4,
    EFFECT_INITIALIZED = 5,
    EFFECT_CALC = 6,
    EFFECT_CALC_ASYNCH = 7,
    EFFECT_SUSPENDED = 8;

/// Flags, above the low byte of the state word.
inline constexpr uint32_t
    EFFECT_GLOBAL_PLAYING = 0x100,
    EFFECT_LOCAL_PLAYING = 0x200,
    EFFECT_GLOBAL_HOOK_DONE = 0x400,
    EFFECT_LOCAL_HOOK_DONE = 0x800,
    EFFECT_WAS_RESETED = 0x1000,
    EFFECT_DEFAULT = 0x2000,
    EFFECT_HAS_ASYNCH_FILL_FUNC = 0x4000,
    EFFECT_MODIFIED = 0x8000;

/// Where the texts of failed state checks go: (level, tag, text). The
/// program installs none, so the texts are discarded; tests may listen.
using EffectTraceSink = void (*)(int32_t level, int32_t tag, const char* text);
void SetEffectTraceSink(EffectTraceSink sink);

class CAudioEffectState {
public:
    uint32_t GetState() const { return stateWord & 0xFF; }
    /// Stores the low four bits of `value` when its low byte is at most 9,
    /// else 0; the flags stay.
    void SetState(uint32_t value);
    /// OR in / clear the bits of `bits` above the low byte; the new word.
    uint32_t SetFlags(uint32_t bits);
    uint32_t ClearFlags(uint32_t bits);
    bool HasFlags(uint32_t bits) const { return (stateWord & bits & ~0xFFu) != 0; }
    uint32_t GetStateWord() const { return stateWord; }

    /// The name of a state value or of one flag bit; "??? (this is not a
    /// known state)" for anything else.
    static const char* StateName(uint32_t value);

    /// True when `flag` is set (or clear, with `wantClear`). A failed check
    /// at a level of 1 to 3 or above 4 is described to the trace.
    bool CheckFlag(uint32_t flag, int32_t level, bool wantClear, int32_t tag) const;
    /// True when the state equals `required` (differs from it, with
    /// `wantDifferent`). A failed check at a level above 0 is described to
    /// the trace (level 4 reports at 3).
    bool CheckState(uint32_t required, int32_t level, bool wantDifferent, int32_t tag) const;

protected:
    uint32_t stateWord = 0;
    win::CriticalSection lock;
};

} // namespace vistrel
