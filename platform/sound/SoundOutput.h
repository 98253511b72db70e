#pragma once
// One sound output stream, in one of two modes:
//
// Queued buffers: the caller hands whole buffers in order with Write; the
// device plays them one after the other and reports each one played through
// the completion function (with the cookie given to Write). Pause holds the
// written buffers back until Restart; Reset ends playing at once and reports
// every buffer still held, in order, as done.
//
// Ring: one looping buffer of RingBytes() bytes. The caller writes into it
// with WriteRing at any offset; PlayRing plays it round and round from
// offset 0; RingPlayCursor gives the byte offset being played. The device
// plays only what the caller wrote since it last played it: when the caller
// falls behind, the device runs dry and its cursor waits for the next write
// (SoundRing.h).
//
// Position gives the frames played since Open (or since the last Reset).
// Backends: ALSA (AlsaSoundOutput.h), and the simulated devices: a named
// null device and a file device that writes what it plays to a WAVE file
// (SimulatedSoundOutput.h).
//
// Thread: the owner calls from one thread (the user-interface thread, or the
// refill timer under the engine lock). The completion function runs on the
// device's own thread (or on the thread that advances a manual clock); it
// must only hand the buffer on (post an event), never call back into the
// device.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vistrel::sound {

/// Integer PCM, interleaved, little-endian.
struct SoundFormat {
    int32_t channels = 2;
    int32_t rate = 44100;
    int32_t bitsPerSample = 16;
    int32_t FrameBytes() const { return channels * ((bitsPerSample + 7) / 8); }
};

enum class SoundMode { Queued, Ring };

/// Called once per written buffer when it has been played (or returned by
/// Reset or Close).
using SoundDoneFunction = std::function<void(void* cookie)>;

class SoundOutput {
public:
    virtual ~SoundOutput() = default;

    /// The device's name as listed.
    virtual std::string Name() const = 0;
    /// Opens the stream. `ringBytes` is the ring size in Ring mode (a
    /// multiple of the frame size), unused otherwise. False with `error`
    /// holding the reason.
    virtual bool Open(const SoundFormat& format, SoundMode mode, int32_t ringBytes, SoundDoneFunction done,
        std::string& error) = 0;
    /// True when the device plays this format at all (asked before Open).
    virtual bool Supports(const SoundFormat& format, std::string& error) = 0;
    /// Stops and returns every held buffer as done; the device is closed.
    virtual void Close() = 0;

    // Queued mode.
    /// Queues `bytes` bytes at `data`; the memory must stay until the buffer
    /// is reported done. False (and no report) when the device cannot take it.
    virtual bool Write(const void* data, int32_t bytes, void* cookie) = 0;
    virtual void Pause() = 0;
    virtual void Restart() = 0;
    virtual void Reset() = 0;

    // Ring mode.
    virtual int32_t RingBytes() const = 0;
    /// Copies `bytes` bytes into the ring at `offset` (wrapping at its end).
    virtual void WriteRing(int32_t offset, const void* data, int32_t bytes) = 0;
    virtual bool PlayRing() = 0;
    virtual void StopRing() = 0;
    /// Byte offset of the frame being played.
    virtual int32_t RingPlayCursor() = 0;

    /// Frames played since Open.
    virtual int64_t Position() = 0;
};

} // namespace vistrel::sound
