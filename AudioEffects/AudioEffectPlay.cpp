// Play states, fill sources and processing of the effect base: in place
// (the caller hands a buffer) and pulled (the effect fetches its own input
// from a fill source and delivers the result).

#include "AudioEffects/AudioEffect.h"

#include "AudioEffects/EffectMemory.h"
#include "engine/projects/ObjectPlayState.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vistrel {

namespace {

    void ZeroFill(void* buffer, int32_t bytes)
    {
        if (buffer && bytes > 0)
            std::memset(buffer, 0, size_t(bytes));
    }

    void FreeFillRecord(EffectFillRecord* record)
    {
        if (!record)
            return;
        FreeEntryPlayState(&record->playState);
        delete record;
    }

} // namespace

// Hooks

int32_t CAudioEffect::RunGlobalStartHook()
{
    // The flag makes the hook run once per start. It is set only when the result isn't negative,
    // so a failed hook is tried again on the next start.
    if (HasFlags(EFFECT_GLOBAL_HOOK_DONE))
        return 0;
    int32_t const r = OnGlobalPlayStart();
    if (r >= 0)
        SetFlags(EFFECT_GLOBAL_HOOK_DONE);
    return r;
}

int32_t CAudioEffect::RunGlobalStopHook()
{
    // A hook that never ran, for instance because the effect was off when playing started, gets no
    // matching stop call.
    if (!HasFlags(EFFECT_GLOBAL_HOOK_DONE))
        return 0;
    int32_t const r = OnGlobalPlayStop();
    ClearFlags(EFFECT_GLOBAL_HOOK_DONE);
    return r;
}

int32_t CAudioEffect::RunLocalStartHook()
{
    if (HasFlags(EFFECT_LOCAL_HOOK_DONE))
        return 0;
    int32_t const r = OnLocalPlayStart();
    if (r >= 0) {
        // Contexts are activated only after the effect's own start code has succeeded.
        // LocalPlayStop deactivates them again.
        ActivateContexts();
        SetFlags(EFFECT_LOCAL_HOOK_DONE);
    }
    return r;
}

void CAudioEffect::RunLocalStopHook()
{
    // Equal counters mean that no input read ahead is still waiting to be delivered, so the buffer
    // can go.
    if (bytesRead == bytesDelivered)
        DropLookAhead();
    if (HasFlags(EFFECT_LOCAL_HOOK_DONE)) {
        OnLocalPlayStop();
        ClearFlags(EFFECT_LOCAL_HOOK_DONE);
    }
    // With a negative start, GetRenderPosition reports no position until SetFillSource supplies a
    // new one, and RenderThroughEffect then sees no jump.
    startPosition = -1;
}

// Play states

int32_t CAudioEffect::GlobalPlayStart()
{
    EnterLock(4);
    if (GetState() != EFFECT_OPENED) {
        LeaveLock(4);
        return AFX_ERR_NOT_OPEN;
    }
    if (!HasFlags(EFFECT_GLOBAL_PLAYING)) {
        // The playing flag and the hook flag are separate. An effect that is off still counts as
        // playing, but its start hook is left unrun.
        SetFlags(EFFECT_GLOBAL_PLAYING);
        if (IsOn(false) && RunGlobalStartHook() != 0)
            ClearFlags(EFFECT_GLOBAL_PLAYING);
    }
    LeaveLock(4);
    return 0;
}

int32_t CAudioEffect::GlobalPlayStop()
{
    EnterLock(5);
    int32_t result = 0;
    // Local play is nested inside global play, so it has to end before the global stop hook runs.
    if (HasFlags(EFFECT_LOCAL_PLAYING))
        LocalPlayStop();
    if (HasFlags(EFFECT_GLOBAL_PLAYING)) {
        result = RunGlobalStopHook();
        ClearFlags(EFFECT_GLOBAL_PLAYING);
    }
    DropLookAhead();
    LeaveLock(5);
    return result;
}

int32_t CAudioEffect::LocalPlayStart()
{
    EnterLock(6);
    int32_t result = 0;
    if (!HasFlags(EFFECT_GLOBAL_PLAYING))
        result = GlobalPlayStart();
    if (result == 0 && !HasFlags(EFFECT_LOCAL_PLAYING)) {
        // Formats 4 to 7 are bit patterns: bit 1 means float samples and bit 2 means stereo. Thus
        // 4 is 16-bit mono, 5 float mono, 6 16-bit stereo and 7 float stereo.
        bool const floatIn = inputFormat == kFormatFloatMono || inputFormat == kFormatFloatStereo;
        bool const int16Out = outputFormat == kFormatInt16Mono || outputFormat == kFormatInt16Stereo;
        if (floatIn && int16Out)
            result = AFX_ERR_UNSUPPORTED;
        else if (inputFormat == 0 || outputFormat == 0)
            result = AFX_ERR_FORMAT;
        else if (!fillRecord
            && (((flagsWord & FXF_FLOAT) && !(inputFormat & 1)) || ((flagsWord & FXF_STEREO) && !(inputFormat & 2))))
            result = AFX_ERR_FAILED;
        if (result == 0) {
            SetFlags(EFFECT_LOCAL_PLAYING);
            if (IsOn(false) && RunLocalStartHook() != 0)
                ClearFlags(EFFECT_LOCAL_PLAYING);
        }
    }
    // The counters restart on each call, even a failing one, so the render position goes back to
    // startPosition.
    requestBytes = bytesRead = bytesDelivered = 0;
    LeaveLock(6);
    return result;
}

int32_t CAudioEffect::LocalPlayStop()
{
    EnterLock(7);
    DeactivateContexts();
    if (HasFlags(EFFECT_LOCAL_PLAYING)) {
        RunLocalStopHook();
        // Stopping discards the fill source and both formats. A later start therefore needs
        // SetFormat and SetFillSource again, in the way RenderThroughEffect does it.
        DropFillSource();
        inputFormat = outputFormat = 0;
        ClearFlags(EFFECT_LOCAL_PLAYING);
    }
    LeaveLock(7);
    return 0;
}

// Processing

bool CAudioEffect::IsActiveChain() { return GetContainerKind() == kContainerChain && IsActive(); }

// Processes the caller's buffer where it lies and starts global and local play on demand. If any
// condition fails, the buffer is left exactly as it came in.
void CAudioEffect::ProcessInPlace(void* buffer, int32_t bytes)
{
    if (!buffer || bytes < 4 || !(flagsWord & FXF_IN_PLACE))
        return;
    uint32_t const state = GetState();
    if (state != EFFECT_OPENED && state != EFFECT_CALC_ASYNCH)
        return;
    if (!HasFlags(EFFECT_GLOBAL_PLAYING) && GlobalPlayStart() != 0)
        return;
    if (!HasFlags(EFFECT_LOCAL_PLAYING) && LocalPlayStart() != 0)
        return;
    // The flag is tested again because LocalPlayStart can return 0 and still have cleared it after
    // its start hook refused.
    if (IsActive() && HasFlags(EFFECT_LOCAL_PLAYING)) {
        SetState(EFFECT_CALC);
        ProcessBlock(buffer, bytes);
        // The earlier state is put back rather than a fixed one, since a call that comes through
        // Read arrives in EFFECT_CALC_ASYNCH.
        SetState(state);
    }
}

int32_t CAudioEffect::ReadAndProcess(void* buffer, int32_t bytes)
{
    if (!buffer || bytes <= 0)
        return AFX_ERR_NULL;
    // The input is processed only after a successful fill. For an effect without FXF_IN_PLACE,
    // ProcessInPlace returns at once and the buffer keeps the plain input.
    int32_t const result = CallFillSource(buffer, bytes);
    if (result == 0)
        ProcessInPlace(buffer, bytes);
    return result;
}

// Pull entry point: fetches enough input to produce `bytes` bytes of output, processes it if the
// effect is active, and widens the result in the same buffer. Play must already have been started
// and a fill source set.
int32_t CAudioEffect::Read(void* buffer, int32_t bytes, const FillSourceDescription* source)
{
    if (!buffer || bytes < 4)
        return AFX_ERR_NULL;
    if (!(flagsWord & FXF_READ) || GetContainerKind() == kContainerFace)
        return AFX_ERR_UNSUPPORTED;
    EnterLock(9);
    if (source && fillRecord)
        fillRecord->source = source;
    if (!HasFlags(EFFECT_LOCAL_PLAYING) || GetState() != EFFECT_OPENED || !fillRecord || !fillCallback) {
        LeaveLock(9);
        return AFX_ERR_NOT_PLAYING;
    }
    bool const active = IsActive();
    bool const chain = active && GetContainerKind() == kContainerChain;
    // Works out how many bytes in the processing format expand to the wanted output. For 4096
    // bytes of float stereo made from float mono that is 2048. A chain is asked for the full size
    // instead and skips the conversion at the end.
    requestBytes = chain ? bytes : SourceBytesFor(bytes, processingFormat, outputFormat);
    if (requestBytes == 0) {
        LeaveLock(9);
        return AFX_ERR_UNSUPPORTED;
    }
    int32_t result = 0;
    if (active) {
        uint32_t const state = GetState();
        SetState(EFFECT_CALC_ASYNCH);
        result = ReadAndProcess(buffer, requestBytes);
        // Delivery is counted after processing. While the effect works, the current block
        // therefore still counts as pending, and ReadAhead relies on that.
        bytesDelivered += requestBytes;
        SetState(state);
    } else {
        auto* out = static_cast<uint8_t*>(buffer);
        // Example: 6024 bytes read and 5000 delivered leave 1024 pending. A request for 4096
        // copies those 1024 and fetches 3072 more, after which both counters stand at 9096.
        int32_t const pending = bytesRead - bytesDelivered;
        if (pending > 0 && lookAhead && lookAheadEnd > lookAhead) {
            // The input read ahead while the effect was working comes first:
            // the last `pending` bytes before the end pointer.
            int32_t const held = std::min<int32_t>(pending, int32_t(lookAheadEnd - lookAhead));
            uint8_t* from = lookAheadEnd - held;
            int32_t const n = std::min(held, requestBytes);
            std::memcpy(out, from, size_t(n));
            lookAheadRead = from + n;
            if (n < requestBytes)
                result = CallFillSource(out + n, requestBytes - n);
            if (lookAheadRead >= lookAheadEnd)
                DropLookAhead();
        } else {
            // Nothing usable is held, so the counters are brought level before the new block is
            // fetched.
            bytesDelivered = bytesRead;
            result = CallFillSource(out, requestBytes);
        }
        bytesDelivered += requestBytes;
    }
    // Keeps the pending count, read minus delivered, from going negative.
    if (bytesDelivered > bytesRead)
        bytesDelivered = bytesRead;
    // Outside a Read the request size is 0, which makes ReadAhead refuse block mode.
    requestBytes = 0;
    if (result == 0 && !chain && processingFormat != outputFormat)
        result = ConvertFormat(buffer, bytes, processingFormat, outputFormat);
    LeaveLock(9);
    return result;
}

// Fill sources

int32_t CAudioEffect::SetFillSource(const FillSourceDescription* description, int32_t kind, int32_t position,
    EffectFillCallback callback)
{
    EnterLock(8);
    // The old source goes first, so a refused call leaves the effect with no source at all instead
    // of the previous one.
    DropFillSource();
    fillCallback = callback;
    bool const knownKind = kind == kFillSourceMaster || kind == kFillSourceObject || kind == kFillSourceMember;
    auto* record = (description && position >= 0 && knownKind) ? new (std::nothrow) EffectFillRecord {} : nullptr;
    if (!record) {
        fillCallback = nullptr;
        LeaveLock(8);
        return AFX_ERR_FAILED;
    }
    InitEntryPlayState(&record->playState);
    startPosition = position;
    record->position = position;
    record->kind = kind;
    record->callback = callback;
    if (kind == kFillSourceMember) {
        // For a member source the first two fields are the effect and the chain that owns it. For
        // the other kinds the fields are copied, and the caller's pointer is kept as well, so that
        // description must stay alive until Read replaces it.
        record->member = static_cast<CAudioEffect*>(description->fields[0]);
        record->owner = static_cast<CAudioEffChain*>(description->fields[1]);
    } else {
        std::copy(std::begin(description->fields), std::end(description->fields), record->description);
        record->source = description;
    }
    fillRecord = record;
    SetFlags(EFFECT_HAS_ASYNCH_FILL_FUNC);
    LeaveLock(8);
    return 0;
}

// Every record is freed here, member records too: each was made by
// SetFillSource and belongs to this effect alone.
void CAudioEffect::DropFillSource()
{
    FreeFillRecord(fillRecord);
    fillRecord = nullptr;
    ClearFlags(EFFECT_HAS_ASYNCH_FILL_FUNC);
    fillCallback = nullptr;
}

// Fetches `bytes` bytes, measured in the processing format, through the callback and converts them
// in place. Read, ReadAndProcess and ReadAhead all get their input here.
int32_t CAudioEffect::CallFillSource(void* buffer, int32_t bytes)
{
    if (!buffer || bytes <= 0)
        return AFX_ERR_FAILED;
    if (!(GetState() == EFFECT_CALC_ASYNCH || HasFlags(EFFECT_LOCAL_PLAYING)) || !fillRecord || !fillCallback) {
        // The caller gets silence rather than old buffer contents when there is no source to ask.
        ZeroFill(buffer, bytes);
        return AFX_ERR_NOT_PLAYING;
    }
    // The source is asked only for the bytes that will expand to the full size. For 4096 bytes of
    // float stereo from 16-bit mono input, that is 1024.
    int32_t const inputBytes
        = inputFormat != processingFormat ? SourceBytesFor(bytes, inputFormat, processingFormat) : bytes;
    fillRecord->buffer = buffer;
    fillRecord->bytes = inputBytes;
    // Counts processing format bytes, not the smaller input size, so the figure can be compared
    // with bytesDelivered.
    bytesRead += bytes;
    fillRecord->format = inputFormat;
    fillRecord->isInt16 = (inputFormat & 1) ? 0 : 1;
    fillRecord->isFloat = (inputFormat & 1) ? 1 : 0;
    int32_t result = 0;
    if (inputBytes > 0) {
        fillCallback(fillRecord);
        if (inputFormat != processingFormat)
            result = ConvertFormat(buffer, bytes, inputFormat, processingFormat);
    } else {
        result = AFX_ERR_FAILED;
    }
    lookAheadHigh = lookAhead;
    // Clears the amount handed out by the last ReadAhead. That method works out what it still
    // holds before it calls here, because the figure is gone afterwards.
    lookAheadSaved = 0;
    return result;
}

// Renders one block, setting up play on the first call or after a jump. The locks of the methods
// called here are entered while lock 19 is held, so EnterLock has to allow such nesting.
int32_t CAudioEffect::RenderThroughEffect(void* buffer, int32_t bytes, const FillSourceDescription* description,
    int32_t kind, int32_t position, int32_t inputFormat_, int32_t outputFormat_, EffectFillCallback callback)
{
    EnterLock(19);
    int32_t const at = GetRenderPosition();
    // A jump is a requested position other than the one reached so far. Stopping clears the
    // playing flag, so the block below starts the effect afresh at the new position.
    if (at >= 0 && at != position && (flagsWord & FXF_RESTART_ON_JUMP) && HasFlags(EFFECT_LOCAL_PLAYING)) {
        LocalPlayStop();
        DropLookAhead();
        if (fillRecord)
            fillRecord->playState.flags &= ~kPlayStatePrimed;
    }
    int32_t result = 0;
    if (!HasFlags(EFFECT_LOCAL_PLAYING)) {
        // Formats and source come before LocalPlayStart, which checks the formats and tests
        // whether a fill record exists.
        SetFormat(4, inputFormat_);
        SetFormat(5, outputFormat_);
        result = SetFillSource(description, kind, position, callback);
        if (result == 0)
            result = LocalPlayStart();
    }
    if (result != 0) {
        ZeroFill(buffer, bytes);
    } else if (HasFlags(EFFECT_LOCAL_PLAYING) && fillRecord) {
        result = Read(buffer, bytes, description);
    } else {
        ZeroFill(buffer, bytes);
    }
    LeaveLock(19);
    return result;
}

int32_t CAudioEffect::GetRenderPosition() const
{
    if (startPosition < 0)
        return startPosition;
    int32_t frames = bytesDelivered;
    if (outputFormat & 2)
        frames /= 2;
    frames /= (outputFormat & 1) ? 4 : 2;
    return startPosition + frames;
}

// Look-ahead

void CAudioEffect::DropLookAhead()
{
    FreeEffectMemory(lookAhead, lookAheadBytes);
    // All four pointers refer to the same block, so they are cleared together.
    lookAhead = lookAheadRead = lookAheadEnd = lookAheadHigh = nullptr;
    lookAheadBytes = 0;
    lookAheadSaved = 0;
    lookAheadFillCount = 0;
}

// Lets an effect see input beyond the current block. Repeated calls move forward through the held
// bytes and fetch more when these run short. The pointer returned is valid only until the next
// ReadAhead or DropLookAhead, because the buffer can be moved or freed.
void* CAudioEffect::ReadAhead(int32_t wantedBytes)
{
    if (wantedBytes <= 0)
        return nullptr;
    if (bytesRead < bytesDelivered)
        bytesRead = bytesDelivered;
    int32_t const pending = bytesRead - bytesDelivered;
    bool const blockMode = (flagsWord & FXF_BLOCK_READ) != 0;
    int32_t fetch = wantedBytes;
    if (blockMode) {
        if (requestBytes <= 0) {
            DropLookAhead();
            return nullptr;
        }
        // Rounds up to whole requests, so the source is called in the same block size as Read
        // uses. For 5000 bytes wanted and a request size of 4096, 8192 are fetched.
        fetch = (wantedBytes + requestBytes - 1) / requestBytes * requestBytes;
    }
    // Bytes not yet handed out: everything from the read pointer to the end, less what the
    // previous call returned.
    int32_t const held = lookAhead ? int32_t(lookAheadEnd - lookAheadRead) - lookAheadSaved : 0;
    if (lookAhead && held > wantedBytes) {
        lookAheadRead += lookAheadSaved;
    } else {
        // Calculated in 64 bits because the sum of two int32_t values could overflow.
        int64_t const need = int64_t(pending) + fetch;
        if (need > INT32_MAX) {
            DropLookAhead();
            return nullptr;
        }
        if (!lookAhead) {
            int32_t const size = pending + wantedBytes;
            lookAhead = static_cast<uint8_t*>(AllocEffectMemory(size));
            if (!lookAhead) {
                DropLookAhead();
                return nullptr;
            }
            std::memset(lookAhead, 0, size_t(size));
            lookAheadBytes = size;
            lookAheadRead = lookAheadEnd = lookAheadHigh = lookAhead;
        }
        // The pending bytes are the last ones before the old end pointer.
        int32_t const keep = std::min<int32_t>(pending, int32_t(lookAheadEnd - lookAhead));
        if (lookAheadBytes < need) {
            int32_t const size = blockMode ? lookAheadBytes + fetch : std::max<int32_t>(int32_t(need), requestBytes);
            auto* grown = static_cast<uint8_t*>(AllocEffectMemory(size));
            if (!grown) {
                DropLookAhead();
                return nullptr;
            }
            std::memset(grown, 0, size_t(size));
            // The kept bytes are moved up against offset `pending`, so the new input follows them
            // without a gap.
            std::memcpy(grown + (pending - keep), lookAheadEnd - keep, size_t(keep));
            FreeEffectMemory(lookAhead, lookAheadBytes);
            lookAhead = grown;
            lookAheadBytes = size;
        } else {
            // Source and target are in the same buffer and may overlap, which rules out memcpy.
            std::memmove(lookAhead + (pending - keep), lookAheadEnd - keep, size_t(keep));
        }
        uint8_t* at = lookAhead + pending;
        int32_t result = 0;
        if (blockMode) {
            for (int32_t done = 0; done < fetch && result == 0; done += requestBytes)
                result = CallFillSource(at + done, requestBytes);
        } else {
            result = CallFillSource(at, fetch);
        }
        // A failed fetch throws away the whole buffer, including pending bytes that were still
        // good.
        if (result != 0) {
            DropLookAhead();
            return nullptr;
        }
        lookAheadEnd = lookAhead + pending + fetch;
        // Starts at the bytes held back from before, which lie just ahead of the new input. With
        // 4096 pending, none held and 1024 fetched, the pointer is at offset 4096 and the end at
        // 5120. The clamp keeps it inside the filled part.
        int64_t const read = int64_t(pending) - held;
        lookAheadRead = lookAhead + std::clamp<int64_t>(read, 0, int64_t(pending) + fetch);
    }
    // The next call skips this many bytes, unless CallFillSource has reset the figure in between.
    lookAheadSaved = wantedBytes;
    lookAheadHigh = lookAheadRead;
    lookAheadFillCount = 0;
    return lookAheadRead;
}

// Formats

uint8_t CAudioEffect::ProcessingFormatFor(uint8_t input) const
{
    // The result is the input format with the float and stereo bits added where the effect needs
    // them. It is never narrowed: float input stays float and stereo stays stereo. Unknown formats
    // give 0.
    bool const stereo = (flagsWord & FXF_STEREO) != 0;
    bool const isFloat = (flagsWord & FXF_FLOAT) != 0;
    switch (input) {
    case kFormatInt16Mono:
        return stereo && isFloat ? 7 : stereo ? 6 : isFloat ? 5 : 4;
    case kFormatFloatMono: return stereo ? 7 : 5;
    case kFormatInt16Stereo: return isFloat ? 7 : 6;
    case kFormatFloatStereo: return 7;
    default: return 0;
    }
}

// Gives the size in format `from` that expands to `bytes` in format `to`. Each added property,
// float or stereo, halves it, so 4 to 7 gives a quarter. Narrowing, unknown formats and 5 to 6 or
// back give 0, which callers treat as a failure.
int32_t SourceBytesFor(int32_t bytes, int32_t from, int32_t to)
{
    if (from == to)
        return bytes;
    if (from == 0 || to == 0)
        return 0;
    if (from == 4 && (to == 5 || to == 6))
        return bytes / 2;
    if ((from == 5 || from == 6) && to == 7)
        return bytes / 2;
    if (from == 4 && to == 7)
        return bytes / 4;
    return 0;
}

namespace {

    // Element access through memcpy: the buffer changes type in place.
    int16_t LoadShort(const uint8_t* b, int32_t i)
    {
        int16_t v;
        std::memcpy(&v, b + 2 * size_t(i), 2);
        return v;
    }
    float LoadFloat(const uint8_t* b, int32_t i)
    {
        float v;
        std::memcpy(&v, b + 4 * size_t(i), 4);
        return v;
    }
    void StoreShort(uint8_t* b, int32_t i, int16_t v) { std::memcpy(b + 2 * size_t(i), &v, 2); }
    void StoreFloat(uint8_t* b, int32_t i, float v) { std::memcpy(b + 4 * size_t(i), &v, 4); }

} // namespace

// `bytes` is the size after conversion, and the buffer must be that large; the source samples fill
// only its first part. With 16 bytes from format 4 to 5, four shorts in the first 8 bytes become
// four floats.
int32_t ConvertFormat(void* buffer, int32_t bytes, int32_t from, int32_t to)
{
    if (to < 4 || to > 7)
        return AFX_ERR_FORMAT;
    if (from == to)
        return 0;
    auto* b = static_cast<uint8_t*>(buffer);
    // For a supported pair, a null buffer or an empty size counts as success and nothing is
    // touched.
    bool const hasData = b && bytes > 0;
    // In place, from the end towards the start, so that no source sample is
    // overwritten before it is read.
    if (to == 5 && from == 4) {
        for (int32_t i = hasData ? bytes / 4 - 1 : -1; i >= 0; --i)
            StoreFloat(b, i, float(LoadShort(b, i)) / 32768.0f);
        return 0;
    }
    if (to == 6 && from == 4) {
        for (int32_t i = hasData ? bytes / 4 - 1 : -1; i >= 0; --i) {
            int16_t const s = LoadShort(b, i);
            StoreShort(b, 2 * i, s);
            StoreShort(b, 2 * i + 1, s);
        }
        return 0;
    }
    if (to == 7 && (from == 4 || from == 5)) {
        for (int32_t i = hasData ? bytes / 8 - 1 : -1; i >= 0; --i) {
            // The sample is copied out before either store, since in frame 0 the left output lies
            // on top of the source.
            float const f = from == 4 ? float(LoadShort(b, i)) / 32768.0f : LoadFloat(b, i);
            StoreFloat(b, 2 * i, f);
            StoreFloat(b, 2 * i + 1, f);
        }
        return 0;
    }
    // The channels are already interleaved in the right order, so each sample is converted by
    // itself, as in the mono case.
    if (to == 7 && from == 6) {
        for (int32_t i = hasData ? bytes / 4 - 1 : -1; i >= 0; --i)
            StoreFloat(b, i, float(LoadShort(b, i)) / 32768.0f);
        return 0;
    }
    // Narrowing, such as stereo to mono or float to 16-bit, ends here with the buffer unchanged.
    return AFX_ERR_UNSUPPORTED;
}

} // namespace vistrel
