/*
 * Drives the sound input units, from opening a device to appending its samples to the takes. A
 * unit goes through OpenAudioInputUnit, PreloadAIU, StartAIU, StopAIU and CloseAIU in that order.
 * The device callback only fills in the buffer's header and posts an event; the receiver object
 * turns that event into WaveInDone, which passes the buffer on to ProcessRecordedBuffer.
 * WriteRecordedBuffer then converts the rate, splits left and right when there are two takes,
 * widens the samples and appends them. The units and the recording state are shared by all
 * functions here without a lock.
 */
#include "audio/RecordingUnit.h"

#include "audio/ArrangementMixer.h"
#include "audio/RecordedTakes.h"
#include "audio/Resamplers.h"
#include "audio/SampleWidths.h"
#include "engine/core/Memory.h"
#include "engine/core/Messages.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/PageCache.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/samples/VPointer.h"
#include "platform/sound/SoundInputDevices.h"
#include "platform/ui/EventPump.h"
#include "platform/ui/KeyTracker.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vistrel {

namespace {

    // Spare bytes at the end of each buffer. The sizes given to Free must include them too, as
    // they repeat the allocated size.
    constexpr int32_t kSlack = 1000;
    constexpr int32_t kMemInstance = 14;
    constexpr int32_t kMemBuffer = 13;

    /// Program options read here (the "Flags" word).
    constexpr int32_t kOptionKeepPlaySpeed = 0x400000;
    // Sets the base ratio from the device rate: 48000 Hz gives about 1.088 source frames for each
    // frame written.
    constexpr int32_t kOptionResampleTo44100 = 0x800000;
    /// Playback runs along with the recording.
    constexpr int32_t kUnitOptionsPlayAlong = 0x4 | 0x8 | 0x200;

    AudioInputUnit s_units[kInputUnitCount];
    RecordingState s_state;

    // Carries one returned buffer from the device callback to the receiver's thread. It owns
    // neither pointer, so device and header must live until the event is delivered or removed;
    // CloseAIU flushes the queue before it deletes the headers.
    class WaveInDoneEvent : public QEvent {
    public:
        // The number is registered once, on first use, so that posting, comparing and flushing all
        // refer to the same event type.
        static QEvent::Type Type()
        {
            static int const type = QEvent::registerEventType();
            return QEvent::Type(type);
        }
        WaveInDoneEvent(sound::SoundInput* device, WaveInHeader* header)
            : QEvent(Type())
            , device(device)
            , header(header)
        {
        }
        sound::SoundInput* device;
        WaveInHeader* header;
    };

    // Runs WaveInDone in the thread this object belongs to, which is the one that first called
    // EnsureRecordingEvents. That thread must process events, or returned buffers are never
    // counted or written.
    class RecordingEventReceiver : public QObject {
    protected:
        void customEvent(QEvent* event) override
        {
            if (event->type() == WaveInDoneEvent::Type()) {
                auto* done = static_cast<WaveInDoneEvent*>(event);
                WaveInDone(done->device, done->header);
            }
        }
    };

    RecordingEventReceiver* s_receiver = nullptr;

    template <typename T> T* Alloc(int32_t bytes, int32_t type)
    {
        return static_cast<T*>(MyGlobalAllocMemPtr(bytes, type));
    }

    // Frees and clears the caller's pointer, so a second call does nothing. `bytes` must be the
    // size the block was allocated with.
    template <typename T> void Free(T*& p, int32_t bytes)
    {
        if (p)
            MyGlobalFreeMem(p, bytes, kMemBuffer);
        p = nullptr;
    }

    // Bytes of one frame of 16-bit samples, 2 for mono and 4 for stereo. The write path treats its
    // input as 16-bit, whatever the unit's bitsPerSample says.
    int32_t FrameBytesOf(const AudioInputUnit* unit) { return unit->channels * 2; }

    // Twice the buffer, because RateConvert works with ratios down to about 0.5, where the output
    // has two frames for each one read. The slack takes the carried frames.
    int32_t ResampleBytes(const AudioInputUnit* unit) { return 2 * unit->bufferBytes + kSlack; }

    // The sizes are worked out again from bufferBytes, so that field must not change between
    // allocating and freeing.
    void FreeScratch(AudioInputUnit* unit)
    {
        Free(unit->splitLeft, unit->bufferBytes + kSlack);
        Free(unit->splitRight, unit->bufferBytes + kSlack);
        Free(unit->resampleTarget, ResampleBytes(unit));
        Free(unit->resampleSource, ResampleBytes(unit));
        Free(unit->convertLeft, 4 * unit->bufferBytes + kSlack);
        Free(unit->convertRight, 4 * unit->bufferBytes + kSlack);
    }

    bool UnitPlayAlong() { return (Settings().Flags & kUnitOptionsPlayAlong) != 0; }

    /// The take's width in bytes per sample: 4 floats, 3 packed 24-bit, 2.
    int32_t TakeWidth(const UnitTake& take)
    {
        SampleInfo const* t = take.track;
        if (t->bitsPerSample > 24)
            return 4;
        // Samples of 17 to 24 bits are packed to 3 bytes only in a file; a take in memory holds
        // them as floats.
        if (t->bitsPerSample > 16)
            return (t->sampleFlags & kSampleInFile) ? 3 : 4;
        return 2;
    }

    /// 16-bit samples to the width; gives the converted bytes (in `out`, or
    /// the source itself for 2 bytes).
    const uint8_t* ConvertSamples(const int16_t* in, int32_t samples, int32_t width, uint8_t* out, int32_t& bytes)
    {
        // Nothing is copied here: the result points into the source and is valid only as long as
        // the source is.
        if (width == 2) {
            bytes = samples * 2;
            return reinterpret_cast<const uint8_t*>(in);
        }
        if (width == 4) {
            Int16ToFloat(reinterpret_cast<float*>(out), in, samples);
            bytes = samples * 4;
            return out;
        }
        for (int32_t i = 0; i < samples; ++i) {
            // Scaling by 256 leaves the lowest of the three bytes zero, and they are stored low
            // byte first. A sample of 1 becomes 00 01 00, and -1 becomes 00 FF FF.
            int32_t const v = int32_t(in[i]) * 256;
            out[3 * i] = uint8_t(v);
            out[3 * i + 1] = uint8_t(v >> 8);
            out[3 * i + 2] = uint8_t(v >> 16);
        }
        bytes = samples * 3;
        return out;
    }

    /// Peak of one channel of 16-bit samples taken every `step`.
    int32_t PeakOf(const int16_t* s, int32_t count, int32_t step)
    {
        int32_t peak = 0;
        for (int32_t i = 0; i < count; i += step) {
            // -32768 has no positive 16-bit counterpart, so it counts as 32767 and the peak stays
            // within the 16-bit range.
            int32_t const v = s[i] == -32768 ? 32767 : std::abs(int32_t(s[i]));
            peak = std::max(peak, v);
        }
        return peak;
    }

    /// Appends `bytes` at the take's end: into its file or its memory.
    bool AppendToTake(AudioInputUnit* unit, UnitTake& take, const uint8_t* data, int32_t bytes, int32_t width)
    {
        SampleInfo* track = take.track;
        // The file offset is the take's bytesWritten, which this method doesn't advance; CountTake
        // does that once the append has succeeded. Packed 24-bit data goes through
        // WriteSampleFileAt even while playback runs along.
        if (track->sampleFlags & kSampleInFile) {
            if (UnitPlayAlong() && width != 3) {
                if (!WriteSampleData(track, const_cast<uint8_t*>(data), bytes, take.bytesWritten, false))
                    return false;
            } else if (!WriteSampleFileAt(track, data, take.bytesWritten, bytes, true)) {
                return false;
            }
        } else {
            // A take in memory is first grown, then written from its old end. With 8000 bytes
            // written at width 4, another 4000 bytes grow it from 2000 to 3000 samples and 1000
            // are written from position 2000.
            int64_t const oldSamples = take.bytesWritten / width;
            int64_t const newSamples = (take.bytesWritten + bytes) / width;
            if (!SetSampleSize(take.projekt, track, newSamples))
                return false;
            VPointer* p = width == 4 ? CreateFloatPointer(track, oldSamples, kPointerWrite, __FILE__, __LINE__)
                                     : CreateShortPointer(track, oldSamples, kPointerWrite, __FILE__, __LINE__);
            if (!p)
                return false;
            int64_t const n = newSamples - oldSamples;
            int64_t const done = width == 4 ? WriteFloatSamples(p, reinterpret_cast<const float*>(data), n)
                                            : WriteShortSamples(p, reinterpret_cast<const int16_t*>(data), n);
            // Released before the count is checked, so that a short write gives the pointer back
            // as well.
            FreeVPointer(p, __FILE__, __LINE__);
            if (done != n)
                return false;
        }
        (void)unit;
        return true;
    }

    // Moves the take's end after a successful append. Samples count across channels, frames don't:
    // 4000 bytes of 16-bit stereo add 2000 samples and 1000 frames.
    void CountTake(AudioInputUnit* unit, UnitTake& take, int32_t bytes, int32_t width, int32_t frames)
    {
        (void)unit;
        take.bytesWritten += bytes;
        take.samplesWritten += bytes / width;
        take.takeEnd += frames;
    }

    /// The rate conversion in front of a write: gives the 16-bit samples to
    /// write and their byte count.
    const int16_t* RateConvert(AudioInputUnit* unit, const uint8_t* buffer, int32_t bytes, int32_t& outBytes)
    {
        double const ratio = s_state.recordRatio;
        int32_t const fb = FrameBytesOf(unit);
        // The ratio is a quotient of doubles: its bounds are met within rounding.
        constexpr double kRounding = 1e-12;
        // A ratio near 1 needs no conversion, and one below about 0.5 is not converted either: the
        // buffer itself is returned, without a copy. Carried frames are dropped, since they would
        // no longer join up with a later converted buffer.
        if ((ratio >= 0.99999 - kRounding && ratio <= 1.00001 + kRounding) || ratio <= 0.49999 + kRounding) {
            unit->carryFrames = 0;
            outBytes = bytes;
            return reinterpret_cast<const int16_t*>(buffer);
        }
        int32_t const sourceFrames = unit->carryFrames + bytes / fb;
        // Output bytes, worked out from one source frame less than there is and cut to whole
        // frames. For 4000 stereo bytes, no carry and ratio 1.25, 3996 / 1.25 = 3196.8 gives 3196
        // bytes, or 799 frames.
        int32_t const out = int32_t(double(bytes + unit->carryFrames * fb - fb) / ratio) / fb * fb;
        // The frames left over from the previous buffer go in front of the new ones, so that the
        // conversion runs on across the buffer border.
        std::memcpy(unit->resampleSource, unit->carriedFrames, size_t(unit->carryFrames * fb));
        std::memcpy(unit->resampleSource + unit->carryFrames * fb, buffer, size_t(bytes));
        int32_t const consumed = Resample16(reinterpret_cast<int16_t*>(unit->resampleTarget),
            reinterpret_cast<const int16_t*>(unit->resampleSource), 2 * (out / fb), ratio, unit->channels);
        // Source frames the resampler did not use wait for the next buffer, if there are 1 to 3 of
        // them: 1000 frames with 998 consumed carry 2. Any other remainder is set to 0.
        int32_t const carry = sourceFrames - consumed;
        unit->carryFrames = carry >= 1 && carry <= 3 ? carry : 0;
        // Must be copied now, because the next call overwrites resampleSource from its start.
        if (unit->carryFrames)
            std::memcpy(unit->carriedFrames, unit->resampleSource + (sourceFrames - unit->carryFrames) * fb,
                size_t(unit->carryFrames * fb));
        outBytes = out;
        return reinterpret_cast<const int16_t*>(unit->resampleTarget);
    }

    int32_t OneTakeWrite(AudioInputUnit* unit, const uint8_t* buffer, int32_t bytes)
    {
        // A single take may sit in either slot; the first one wins if both are active.
        UnitTake& take = unit->takes[0].active ? unit->takes[0] : unit->takes[1];
        if (!take.active || !take.track)
            return 0;
        int32_t sourceBytes = 0;
        const int16_t* samples = RateConvert(unit, buffer, bytes, sourceBytes);
        // Counts the samples of all channels together; the division by the channel count below
        // turns it into frames.
        int32_t const count = sourceBytes / 2;
        int32_t const width = TakeWidth(take);
        int32_t outBytes = 0;
        const uint8_t* out = ConvertSamples(samples, count, width, unit->convertLeft, outBytes);
        if (!AppendToTake(unit, take, out, outBytes, width))
            return 0;
        int32_t const frames = count / unit->channels;
        CountTake(unit, take, outBytes, width, frames);
        unit->framesWritten += frames;
        // Stereo samples are interleaved, so the right channel starts one sample later and has one
        // fewer left to scan. Peaks are taken from the 16-bit samples after rate conversion,
        // before they are widened.
        if (unit->channels == 2) {
            unit->peakLeft = PeakOf(samples, count, 2);
            unit->peakRight = PeakOf(samples + 1, count - 1, 2);
        } else {
            unit->peakLeft = unit->peakRight = PeakOf(samples, count, 1);
        }
        unit->peakHold = std::max({ unit->peakHold, unit->peakLeft, unit->peakRight });
        return 1;
    }

    // Writes the left channel to take 0 and the right channel to take 1. The input has to be
    // stereo, which OpenAudioInputUnit ensures when there are two targets.
    int32_t SplitWrite(AudioInputUnit* unit, const uint8_t* buffer, int32_t bytes)
    {
        int32_t sourceBytes = 0;
        const int16_t* samples = RateConvert(unit, buffer, bytes, sourceBytes);
        // One stereo frame is 4 bytes, and each half receives one sample of it.
        int32_t const frames = sourceBytes / 4;
        for (int32_t i = 0; i < frames; ++i) {
            unit->splitLeft[i] = samples[2 * i];
            unit->splitRight[i] = samples[2 * i + 1];
        }
        int16_t* halves[2] = { unit->splitLeft, unit->splitRight };
        uint8_t* scratch[2] = { unit->convertLeft, unit->convertRight };
        for (int n = 0; n < 2; ++n) {
            UnitTake& take = unit->takes[n];
            // A side without a take is passed over, yet its peak is still measured and the frames
            // still count for the unit.
            if (!take.active || !take.track)
                continue;
            int32_t const width = TakeWidth(take);
            int32_t outBytes = 0;
            const uint8_t* out = ConvertSamples(halves[n], frames, width, scratch[n], outBytes);
            if (!AppendToTake(unit, take, out, outBytes, width))
                return 0;
            CountTake(unit, take, outBytes, width, frames);
        }
        unit->framesWritten += frames;
        unit->peakLeft = PeakOf(unit->splitLeft, frames, 1);
        unit->peakRight = PeakOf(unit->splitRight, frames, 1);
        unit->peakHold = std::max({ unit->peakHold, unit->peakLeft, unit->peakRight });
        return 1;
    }

} // namespace

RecordingState& TheRecordingState() { return s_state; }

AudioInputUnit* AudioInputUnitAt(int32_t n) { return n >= 0 && n < kInputUnitCount ? &s_units[n] : nullptr; }

void EnsureRecordingEvents()
{
    // Later calls keep the existing receiver. It has to exist before a device opens, because the
    // device callback posts to it.
    if (!s_receiver)
        s_receiver = new RecordingEventReceiver; // lives as long as the program
}

int32_t OpenAudioInputUnit(AudioInputUnit* unit, int32_t sampleRate, int32_t bits, int32_t recordFlags,
    int32_t takeCount, int32_t deviceNumber, void* callbackWindow, int32_t framesPerBuffer,
    int32_t bufferCount, bool report)
{
    // The ratios and the play speed are shared state and are reset even when `unit` is null.
    s_state.recordRatio = 1.0;
    s_state.baseRatio = 1.0;
    int32_t const flags = Settings().Flags;
    // The play speed survives only if it is to be kept and resampling to 44100 is off.
    if (!(flags & kOptionKeepPlaySpeed) || (flags & kOptionResampleTo44100))
        MixerGlobals().playSpeed = 1.0;
    if (flags & kOptionResampleTo44100)
        s_state.baseRatio = sampleRate * (1.0 / 44100.0);
    if (!unit)
        return 0;
    EnsureRecordingEvents();

    unit->unitFlags = 0;
    unit->carryFrames = 0;
    unit->framesRecorded = 0;
    unit->framesWritten = 0;
    unit->peakLeft = unit->peakRight = unit->peakHold = 0;
    unit->sampleRate = sampleRate;
    unit->bitsPerSample = bits;
    unit->bytesPerSample = BitsToMemBytes(bits);
    unit->deviceNumber = deviceNumber;
    // One or two takes; two need a stereo input whatever the record flags say, as each take gets
    // one channel.
    unit->targetCount = std::clamp(takeCount, 1, 2);
    unit->recordFlags = recordFlags;
    unit->channels = (unit->targetCount > 1 || (recordFlags & kRecordStereo)) ? 2 : 1;
    unit->markerNumber = 1;
    unit->inputFormat = 0;
    unit->callbackWindow = callbackWindow;
    unit->bufferCount = std::clamp(bufferCount, 2, kInputUnitSlots);
    unit->device.reset();
    // The pointers are dropped, not freed, so a unit used before must have gone through CloseAIU.
    // Cleared, they let CloseAIU run on the failure paths below.
    std::fill(std::begin(unit->buffers), std::end(unit->buffers), nullptr);

    sound::SoundFormat const format { unit->channels, sampleRate, bits };
    std::string error = "There is no such device.";
    std::unique_ptr<sound::SoundInput> device = sound::CreateSoundInputDevice(deviceNumber);
    // The callback keeps this plain pointer, because ownership moves to the unit further down
    // while the device object stays where it is.
    sound::SoundInput* const handle = device.get();
    bool opened = false;
    if (device) {
        opened = device->Open(
            format,
            [handle](void* cookie, int32_t bytes, bool lost) {
                // The header is filled in completely before the event is posted. No sample is
                // touched here; that work is left to the receiver's thread.
                auto* header = static_cast<WaveInHeader*>(cookie);
                header->bytesRecorded = bytes;
                header->inputLost = lost;
                header->flags.fetch_or(kInputHeaderDone);
                QCoreApplication::postEvent(s_receiver, new WaveInDoneEvent(handle, header));
            },
            error);
    }
    if (!opened) {
        if (report) {
            std::string const name = sound::SoundInputDeviceName(deviceNumber);
            MessageBoxText(FormatTableText(1809, name.c_str(), error.substr(0, 300).c_str()).c_str());
        }
        // The unit has no device yet, so this only frees what it still holds.
        CloseAIU(unit);
        return 0;
    }
    unit->device = std::move(device);

    // Bytes of one buffer: 16 bits, 2 channels and 4096 frames give 2 * 2 * 4096 = 16384.
    unit->bufferBytes = bits / 8 * unit->channels * framesPerBuffer;
    for (int32_t i = 0; i < unit->bufferCount; ++i) {
        if (!unit->headers[i])
            unit->headers[i] = new WaveInHeader;
        if (!unit->instances[i])
            unit->instances[i] = new WaveInInstance;
        // Header and instance point at each other, so that the header handed back by the device
        // leads to its unit.
        unit->instances[i]->unit = unit;
        unit->instances[i]->header = unit->headers[i];
        unit->headers[i]->user = unit->instances[i];
        unit->buffers[i] = Alloc<uint8_t>(unit->bufferBytes + kSlack, kMemBuffer);
        if (!unit->buffers[i]) {
            CloseAIU(unit);
            return 0;
        }
    }
    unit->scratchSamples = unit->targetCount == 1 ? unit->bufferBytes : unit->bufferBytes / 2;
    unit->convertBytes = 4 * unit->bufferBytes;
    unit->resampleTarget = Alloc<uint8_t>(ResampleBytes(unit), kMemBuffer);
    unit->resampleSource = Alloc<uint8_t>(ResampleBytes(unit), kMemBuffer);
    // Four times the buffer covers the largest case: resampling can double the 16-bit data, and
    // widening to floats doubles it again.
    unit->convertLeft = Alloc<uint8_t>(4 * unit->bufferBytes + kSlack, kMemBuffer);
    bool ok = unit->resampleTarget && unit->resampleSource && unit->convertLeft;
    if (unit->targetCount == 2) {
        unit->splitLeft = Alloc<int16_t>(unit->bufferBytes + kSlack, kMemBuffer);
        unit->splitRight = Alloc<int16_t>(unit->bufferBytes + kSlack, kMemBuffer);
        unit->convertRight = Alloc<uint8_t>(4 * unit->bufferBytes + kSlack, kMemBuffer);
        ok = ok && unit->splitLeft && unit->splitRight && unit->convertRight;
    }
    if (!ok)
        return 0;
    // The resampler's state is shared, so it is cleared to keep the previous recording out of the
    // new one.
    TheResample16State() = ResamplerState {};
    unit->state = kInputOpened;
    return 1;
}

// Queues all buffers before the device starts. The count of outstanding buffers restarts at 0 and
// grows in AddRecordBuffer; a failure stops and closes the whole unit, so the caller must open it
// again.
int32_t PreloadAIU(AudioInputUnit* unit, int32_t purpose)
{
    unit->peakHold = 0;
    unit->outstanding = 0;
    for (int32_t i = 0; i < unit->bufferCount; ++i) {
        WaveInInstance* instance = unit->instances[i];
        WaveInHeader* header = unit->headers[i];
        header->user = instance;
        instance->device = unit->device.get();
        instance->data = unit->buffers[i];
        instance->index = int16_t(i);
        header->data = unit->buffers[i];
        if (!AddRecordBuffer(header, unit->bufferBytes, purpose)) {
            StopAIU(unit);
            CloseAIU(unit);
            return 0;
        }
        unit->state = kInputPreloaded;
    }
    return 1;
}

int32_t AddRecordBuffer(WaveInHeader* header, int32_t bytes, int32_t purpose)
{
    // The header's `user` must already be set, as must the device and data of that instance;
    // PreloadAIU does this.
    WaveInInstance* instance = header->user;
    instance->header = header;
    instance->purpose = purpose;
    header->data = instance->data;
    header->bufferLength = bytes;
    header->bytesRecorded = 0;
    header->inputLost = false;
    // Overwrites the whole word, which also clears the done mark of the previous round.
    header->flags = kInputHeaderPrepared;
    if (!instance->device || !instance->device->AddBuffer(header->data, bytes, header)) {
        header->flags = 0;
        MessageBoxId(1966, 0);
        return 0;
    }
    // Counted only once the device has accepted the buffer. WaveInDone takes it off again, and
    // CloseAIU waits for the sum to reach 0.
    if (instance->unit)
        ++instance->unit->outstanding;
    return 1;
}

int32_t StartAIU(AudioInputUnit* unit)
{
    // Only a preloaded unit can start, so a second call on a running one returns 0 and changes
    // nothing.
    if (!unit || unit->state != kInputPreloaded)
        return 0;
    unit->framesRecorded = 0;
    s_state.processingTime = 0;
    // An earlier press must not stop the new recording.
    ui::KeyPressedSinceLastPoll(ui::VK_ESCAPE);
    ui::KeyPressedSinceLastPoll(ui::VK_RBUTTON);
    std::string error;
    if (!unit->device->Start(error))
        return 0;
    unit->state = kInputRunning;
    return 1;
}

void StopAIU(AudioInputUnit* unit)
{
    if (!unit)
        return;
    if (unit->device) {
        unit->device->Stop();
        unit->device->Reset();
    }
    // From here on WaveInDone only counts returning buffers and no longer passes them on for
    // processing.
    unit->state = kInputStopped;
}

// Looks at every unit, so closing one also waits for buffers still out at another.
bool AllRecordBuffersReturned()
{
    for (const AudioInputUnit& u : s_units)
        if (u.outstanding > 0)
            return false;
    return true;
}

void CloseAIU(AudioInputUnit* unit)
{
    if (!unit)
        return;
    if (unit->device) {
        // Has the device give up its queued buffers. If the unit was not stopped before, buffers
        // that come back during the wait are still processed as input.
        unit->device->Reset();
        QDeadlineTimer const bound(2000);
        // The count falls only in WaveInDone, which runs from the event queue, so the wait has to
        // pump events. After 2 seconds it goes on regardless.
        while (!AllRecordBuffersReturned() && !bound.hasExpired())
            ui::PumpEvents(QEventLoop::AllEvents, 20);
        s_state.recordingActive = 0;
        unit->device->Close();
        // Reports that were still queued when the device closed.
        QCoreApplication::sendPostedEvents(s_receiver, WaveInDoneEvent::Type());
        unit->device.reset();
    }
    // Comes after the queued events were delivered, because those point to the headers deleted
    // here. It covers all slots, not just bufferCount, and clears each pointer so that a repeated
    // close finds nothing to free.
    for (int32_t i = 0; i < kInputUnitSlots; ++i) {
        Free(unit->buffers[i], unit->bufferBytes + kSlack);
        delete unit->headers[i];
        unit->headers[i] = nullptr;
        delete unit->instances[i];
        unit->instances[i] = nullptr;
    }
    FreeScratch(unit);
    unit->outstanding = 0;
}

int32_t WaveInDone(sound::SoundInput* device, WaveInHeader* header)
{
    (void)device;
    WaveInInstance* instance = header->user;
    if (!instance) {
        InternalError("No WaveInstance while WimData", "RecordRud", __LINE__);
        return 1;
    }
    AudioInputUnit* unit = instance->unit;
    if (unit) {
        header->flags.fetch_and(~kInputHeaderPrepared);
        // Counted before the state is checked, so that buffers which are not processed also end
        // the wait in CloseAIU.
        --unit->outstanding;
        if (unit->state == kInputStopped || unit->state == kInputClosed || !unit->device)
            return 1;
    }
    ProcessRecordedBuffer(instance, header);
    return 1;
}

int32_t WriteRecordedBuffer(AudioInputUnit* unit, WaveInInstance* instance)
{
    // Worked out anew for each buffer, as the play speed may have changed. A base ratio of 1.0 at
    // play speed 0.8 gives 1.25; a speed of 0 counts as 1.
    s_state.recordRatio = s_state.baseRatio / (MixerGlobals().playSpeed == 0.0 ? 1.0 : MixerGlobals().playSpeed);
    // Tested before writing, so the buffer that crosses the limit is still kept and the next one
    // is refused with 0.
    for (const UnitTake& t : unit->takes)
        if (t.bytesWritten > kTakeByteLimit)
            return 0;
    // The track carries the recording mark only during the write, and loses it again when the
    // write fails. With two takes only the second one's track is marked.
    UnitTake& marked = unit->takes[1].active ? unit->takes[1] : unit->takes[0];
    if (marked.track)
        marked.track->state |= kTrackRecording;
    WaveInHeader* header = instance->header;
    int32_t const fb = FrameBytesOf(unit);
    // Cuts an incomplete frame off the end: 1003 bytes of stereo become 1000. An empty buffer
    // writes nothing and counts as success.
    int32_t const bytes = header->bytesRecorded / fb * fb;
    int32_t ok = 1;
    if (bytes > 0)
        ok = unit->targetCount == 2 ? SplitWrite(unit, header->data, bytes) : OneTakeWrite(unit, header->data, bytes);
    if (marked.track)
        marked.track->state &= ~kTrackRecording;
    return ok;
}

void MeasureInputPeaks(const int16_t* buffer, int32_t bytes, int32_t& left, int32_t& right)
{
    // Expects interleaved 16-bit stereo. With a single sample there is no right channel, and its
    // peak is 0.
    int32_t const count = bytes / 2;
    left = PeakOf(buffer, count, 2);
    right = count > 1 ? PeakOf(buffer + 1, count - 1, 2) : 0;
}

void Convert24To16(int16_t* out, const uint8_t* packed, int32_t bytes)
{
    // Drops the lowest byte and takes the sign from the highest: the bytes 56 34 12 (hex) become
    // 0x1234. One or two bytes left over at the end are ignored.
    for (int32_t i = 0; i < bytes / 3; ++i)
        out[i] = int16_t(int32_t(packed[3 * i + 1]) | int32_t(int8_t(packed[3 * i + 2])) << 8);
}

ProjektInfo* GetRecordTargetProjekt(AudioInputUnit* unit)
{
    if (!unit)
        return nullptr;
    // The first take goes before the second; with neither active there is no target and the result
    // is null.
    if (unit->takes[0].active)
        return unit->takes[0].projekt;
    if (unit->takes[1].active)
        return unit->takes[1].projekt;
    return nullptr;
}

AudioInputUnit* FindUnitForProjekt(ProjektInfo* project)
{
    if (!project)
        return nullptr;
    // Wave projects and the first unit's host get the first unit, whether it is in use or not.
    if (project->kind == kProjektWave || project == s_units[0].host)
        return &s_units[0];
    // Any other project gets the first unit in use, without a check that the unit belongs to it.
    for (AudioInputUnit& u : s_units)
        if (u.inUse)
            return &u;
    return nullptr;
}

} // namespace vistrel
