#pragma once
// The playback state inside each object: the queue of objects waiting to
// play, the input buffer of the object's own linear resampler (stretch kind 1)
// or the handle of the stretch engine (other kinds), and the resampler that
// turns the input at the object's speed into output blocks.
//
// Thread: the mixer sets states up and uses them while playing, also from its
// refill thread under the engine lock; the user-interface thread frees them
// when playback stops or the object goes.

#include <cstdint>

namespace vistrel {

struct EntryPlayState;
struct PlayListEntry;
struct ProjektInfo;

/// Twice the playback buffer size of the chosen output: the DirectSound
/// buffer size when DirectSound output is on (bit 0x20 of the program's
/// `Flags2`), else the wave-out buffer size.
int32_t GetPlayBufferSamples();

/// Empties the queue; for stretch kind 1 allocates an input buffer of
/// 4 x GetPlayBufferSamples() bytes (memory type 31) and sets its size and
/// end; sets the read pointer to the buffer, clears the three counters and
/// the reset bits. 1, or 0 when the buffer cannot be had (the state is then
/// freed, its buffer null). The state must hold nothing (new or freed).
int InitEntryPlayState(EntryPlayState* state);

/// Frees every queued object, the input buffer of kind 1, and the stretch
/// engine of any kind other than 0 and 1; clears buffer, size and the reset
/// bits. Nothing for null.
void FreeEntryPlayState(EntryPlayState* state);

/// Free, then init; the result of the init.
int ResetEntryPlayState(EntryPlayState* state);

/// For kinds other than 0 and 1, reset the stretch engine. The first gives 1.
int ResetEntryResampler(EntryPlayState* state);
void RestartEntryResampler(EntryPlayState* state);

/// The linear resampler of stretch kind 1: fills the state's output block
/// (16-bit stereo when the format switch is 0, else float stereo) from the
/// input buffer at |speed| input frames per output frame, calling the refill
/// callback whenever the input is used up. Sets the state up first when it
/// has no input buffer. The callback is handed the working copy of the state,
/// which is written back when the block is done.
void ResampleEntryBlock(EntryPlayState* state);

/// For every object of every track of `project` whose source is audio
/// (sample flags 0x1 or 0x2): clears the reset bits of its play state and
/// frees the state. Nothing for null.
void FreeProjektPlayStates(ProjektInfo* project);

/// Clears the object's playback position fields (read and write pointers,
/// phase, previous samples, counters, output block and flags) and sets its
/// auxiliary record pointer to null, without freeing anything: a caller that
/// owns an auxiliary record releases it first (a fresh copy shares its
/// source's until then). Gives the object; null stays null.
PlayListEntry* ResetObjectPlayState(PlayListEntry* entry);

} // namespace vistrel
