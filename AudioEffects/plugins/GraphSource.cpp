/*
 * Feeds audio into the graph, either from a caller's buffer or block by block from an offline
 * source, and hands each sample to DeliverDownstream under the stream lock. Both paths share
 * sampleTime, where 0 means that the stream starts anew. Buffers, or the offline source and
 * target, have to be set before the matching delivery call. A realtime push stores the expected
 * length first, lets the sink record what arrived, then runs CheckRealtimeResult.
 */
#include "AudioEffects/plugins/GraphSource.h"

#include "AudioEffects/plugins/FilterGraph.h"
#include "AudioEffects/plugins/GraphChain.h"
#include "AudioEffects/plugins/PlugInHost.h"

#include <algorithm>
#include <cstring>

namespace vistrel {

namespace {

// Duration of `bytes` at `bytesPerSecond` in 100-ns units, as the sample
// times count it (milliseconds first, with integer division).
int64_t Duration(int64_t bytes, int64_t bytesPerSecond)
{
    // Whole milliseconds only: 1000 bytes at 176400 bytes a second give 5 ms, so 50000 units
    // rather than about 56689. A rate of 0 gives 0 instead of a division by zero.
    return bytesPerSecond > 0 ? (bytes * 1000 / bytesPerSecond) * 10000 : 0;
}

// Moves `memory` of a memory-mode record on by `frames` frames (two values each).
void* MemoryAt(const BlockIoArgs& args, int64_t frames)
{
    if (args.memoryMode != 1 || !args.memory)
        return args.memory;
    size_t const value = args.memoryIsFloat ? sizeof(float) : sizeof(int16_t);
    return static_cast<char*>(args.memory) + frames * 2 * int64_t(value);
}

} // namespace

void SetSourceBuffer(FilterGraph* graph, int16_t* buffer, int size)
{
    graph->source.callerBuffer = buffer;
    graph->source.callerBufferSize = size;
}

void SetSourceOfflineSource(FilterGraph* graph, const OfflineSource& source)
{
    graph->source.offline = source;
    // The counter is compared with this source's blockCount, so a count left from an earlier pass
    // would end the new one early.
    graph->source.blockCounter = 0;
}

void SetSinkOfflineTarget(FilterGraph* graph, const OfflineTarget& target) { graph->sink.offline = target; }

int DeliverCallerBuffer(FilterGraph* graph)
{
    if (!graph->running)
        return 1;
    std::lock_guard lock(graph->streamLock);
    SynthStream& source = graph->source;
    const GraphWaveFormat& format = graph->format;
    bool const mono = (graph->options & kGraphForceMono) && format.bitsPerSample == 16;
    // The caller's buffer is stereo when the graph folds it to mono.
    int64_t const callerBytesPerSecond = int64_t(format.avgBytesPerSec) * (mono ? 2 : 1);
    int const sampleSize = int(graph->sample.size() * 2);

    MediaSample sample;
    sample.data = graph->sample.data();
    sample.capacity = sampleSize;
    // The sample's start and end stay 0 here, which is how the sink knows the primer and leaves
    // the caller's buffer alone. Moving sampleTime on lets a later push carry audio.
    if (source.sampleTime == 0) {
        std::fill(graph->sample.begin(), graph->sample.end(), int16_t(0));
        sample.discontinuity = true;
        sample.syncPoint = true;
        sample.length = std::min({source.callerBufferSize, 1000, sampleSize});
        graph->expectedLength = sample.length;
        graph->checkState = kCheckPending;
        source.sampleTime += Duration(source.callerBufferSize, callerBytesPerSecond);
    } else {
        int const bytes = std::max(source.callerBufferSize, 0);
        if (mono) {
            // A caller frame takes four bytes and a folded one two: 4096 caller bytes become 1024
            // frames and a sample of 2048 bytes, if the graph's sample has room.
            int const frames = std::min(bytes, sampleSize * 2) / 4;
            const int16_t* in = source.callerBuffer;
            for (int f = 0; in && f < frames; ++f) {
                int16_t const left = in[2 * f];
                int16_t const right = in[2 * f + 1];
                // Halving before adding keeps the sum within 16 bits: 32767 on both sides gives
                // 32766.
                graph->sample[size_t(f)] = (graph->options & kGraphLeftOnly)
                    ? left
                    : int16_t((left >> 1) + (right >> 1));
            }
            sample.length = in ? frames * 2 : 0;
            graph->expectedLength = std::min(sampleSize & ~1, bytes & ~1) / 2;
        } else {
            int const copied = std::min(bytes, sampleSize);
            if (source.callerBuffer)
                std::memcpy(graph->sample.data(), source.callerBuffer, size_t(copied));
            sample.length = source.callerBuffer ? copied : 0;
            graph->expectedLength = copied;
        }
        sample.syncPoint = true;
        sample.start = source.sampleTime;
        sample.end = source.sampleTime + Duration(bytes, callerBytesPerSecond);
        source.sampleTime = sample.end;
        // Set before the delivery, because the sink replaces it with matched or differed while the
        // call runs.
        graph->checkState = kCheckPending;
    }
    win::HRESULT const result = DeliverDownstream(graph, sample);
    if (result < 0) {
        source.sampleTime = 0;
        return result;
    }
    CheckRealtimeResult(graph);
    return result;
}

int PushPlugInGraph(FilterGraph* graph, int16_t* buffer, int bytes)
{
    // Source and sink can share one buffer because the audio is first copied into the graph's own
    // sample.
    SetSourceBuffer(graph, buffer, bytes);
    SetSinkBuffer(graph, buffer, bytes);
    return DeliverCallerBuffer(graph);
}

int DeliverOfflineBlock(FilterGraph* graph)
{
    std::lock_guard lock(graph->streamLock);
    SynthStream& source = graph->source;
    OfflineSource& offline = source.offline;
    PlugInHost& host = ThePlugInHost();
    // Called before the counter is raised, so the first block is reported as 0.
    if (host.offlineBlockMessage)
        host.offlineBlockMessage(source.blockCounter);
    ++source.blockCounter;
    // With a blockCount of 3, three calls deliver and the fourth ends the pass.
    if (source.blockCounter > offline.blockCount) {
        source.blockCounter = 0;
        return 1; // end of stream
    }

    int const channels = graph->format.channels;
    // The block after a range of a whole number of blocks finds nothing
    // left: it is pushed empty, and the next one ends the stream.
    int64_t const frames
        = std::max<int64_t>(std::min<int64_t>(offline.rangeEnd - offline.position, offline.blockLength), 0);
    if (channels < 1)
        return 1;
    // Room for two values a frame, whatever the channel count, and for at least one frame, so the
    // work buffer is never empty.
    std::vector<float> block(size_t(std::max<int64_t>(frames, 1) * 2), 0.0f);
    BlockIoArgs args = offline.args;
    args.workBuffer = block.data();
    args.first = 0;
    args.end = int32_t(frames);
    args.trackPosition = offline.position;
    // The offset is taken from the source's unmoved memory pointer, as position already counts all
    // frames read so far.
    args.memory = MemoryAt(offline.args, offline.position);
    args.floatScaleOrSingleChannel = 0;
    if (frames > 0)
        ReadSampleBlockAsFloat(args);
    offline.position += frames;

    // To 16-bit values, truncated toward zero.
    std::vector<int16_t> values(size_t(frames * channels));
    for (size_t i = 0; i < values.size(); ++i) {
        float const v = graph->floatData ? block[i] * 32768.0f : block[i];
        // Full scale 1.0 becomes 32768, one more than 16 bits hold, and is limited to 32767 before
        // the conversion.
        values[i] = int16_t(std::clamp(v, -32768.0f, 32767.0f));
    }
    MediaSample sample;
    sample.data = values.data();
    sample.capacity = int(values.size() * 2);
    sample.length = int(values.size() * 2);
    sample.discontinuity = source.sampleTime == 0;
    int64_t const bytesPerSecond = graph->format.avgBytesPerSec;
    // Counts four bytes a frame: 4096 frames at 176400 bytes a second give 92 ms, or 920000 units.
    // A short last block gets the same duration as a full one.
    int64_t const duration = (int64_t(offline.blockLength) * 4000 / std::max<int64_t>(bytesPerSecond, 1)) * 10000;
    sample.start = source.sampleTime;
    sample.end = source.sampleTime + duration;
    sample.syncPoint = true;
    source.sampleTime = sample.end;

    win::HRESULT result;
    if (graph->running) {
        result = DeliverDownstream(graph, sample);
        if (result < 0) {
            LogLine("send buffer to filtergraf");
            LogOutcomeWithCode(false, static_cast<unsigned long>(uint32_t(result)));
            source.sampleTime = 0;
        }
    } else {
        // A graph that is not running still writes its block, passed straight to the sink without
        // the plug-ins.
        result = ReceiveSample(graph, sample);
    }
    // Positive success codes are turned into 0, since 1 would tell the caller that the pass has
    // ended.
    return result < 0 ? result : 0;
}

} // namespace vistrel
