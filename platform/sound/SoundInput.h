#pragma once
// One sound input stream (a wave-in device). The owner hands empty buffers
// in order with AddBuffer; once started, the device fills them one after the
// other and returns each full one through the done function, with the bytes
// it recorded and whether input was lost before it (the device ran out of
// buffers, or the driver overran). Stop ends capturing and returns the
// buffer being filled with what it holds; Reset returns every buffer still
// held, in order, with what it holds (often nothing).
//
// Backends: ALSA capture (AlsaSoundInput.h) and a device fed from a raw file
// for tests (FileSoundInput.h).
//
// Thread: the owner calls from one thread (the user-interface thread). The
// done function runs on the device's own thread (or on the thread that
// advances a manual sound clock); it must only hand the buffer on (post an
// event), never call back into the device or touch the owner's records.

#include "platform/sound/SoundOutput.h"

#include <cstdint>
#include <functional>
#include <string>

namespace vistrel::sound {

/// Called once per added buffer: when it is full, or returned by Stop,
/// Reset or Close. `inputLost`: frames were dropped just before it.
using SoundInputDoneFunction = std::function<void(void* cookie, int32_t bytesRecorded, bool inputLost)>;

class SoundInput {
public:
    virtual ~SoundInput() = default;

    /// The device's name as listed.
    virtual std::string Name() const = 0;
    /// True when the device records this format (asked before Open).
    virtual bool Supports(const SoundFormat& format) = 0;
    /// Opens the stream (not yet capturing). False with `error` holding the reason.
    virtual bool Open(const SoundFormat& format, SoundInputDoneFunction done, std::string& error) = 0;
    /// Queues an empty buffer of `bytes` bytes (a whole number of frames); the
    /// memory must stay until it is returned. False when the device cannot take it.
    virtual bool AddBuffer(void* data, int32_t bytes, void* cookie) = 0;
    /// Starts capturing into the queued buffers.
    virtual bool Start(std::string& error) = 0;
    /// Ends capturing; the buffer being filled is returned with what it holds.
    virtual void Stop() = 0;
    /// Stops and returns every buffer still held.
    virtual void Reset() = 0;
    /// Reset, then the device is closed.
    virtual void Close() = 0;
};

} // namespace vistrel::sound
