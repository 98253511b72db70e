/*
 * Ends a sample's way through the graph and routes it by graph mode. Realtime samples are copied
 * into the buffer last given to SetSinkBuffer, which therefore has to be set before the push.
 * Samples of other modes go to the offline target, whose write position moves on with each block.
 * In realtime the received length is also compared with the expectedLength that the source stored
 * before delivering.
 */
#include "AudioEffects/plugins/GraphSink.h"

#include "AudioEffects/plugins/FilterGraph.h"

#include <algorithm>
#include <cstring>

namespace vistrel {

namespace {

void RecordLength(FilterGraph* graph, int length)
{
    graph->checkState = length == graph->expectedLength ? kCheckMatched : kCheckDiffered;
}

void WriteOffline(FilterGraph* graph, const MediaSample& sample)
{
    int const channels = std::max<int>(graph->format.channels, 1);
    // The length is in bytes: 8192 bytes of stereo are 4096 values, or 2048 frames.
    int const values = sample.length / 2;
    int64_t const frames = values / channels;
    std::vector<float> block(size_t(values), 0.0f);
    for (int i = 0; i < values; ++i)
        block[size_t(i)] = graph->floatData ? float(sample.data[i]) / 32768.0f : float(sample.data[i]);
    OfflineTarget& target = graph->sink.offline;
    // The accumulated values keep the 16-bit scale even when floatData is set, and the write
    // position still advances although no track is written.
    if (target.accumulation) {
        std::lock_guard lock(*target.accumulationLock);
        for (int i = 0; i < values; ++i)
            target.accumulation->push_back(float(sample.data[i]));
        target.writePosition += frames;
        return;
    }
    BlockIoArgs args = target.args;
    args.workBuffer = block.data();
    args.first = 0;
    args.end = int32_t(frames);
    args.trackPosition = target.writePosition;
    if (args.memoryMode == 1 && args.memory) {
        size_t const value = args.memoryIsFloat ? sizeof(float) : sizeof(int16_t);
        // Memory holds two values a frame, so position 100 with 16-bit values lies 400 bytes in.
        // Only the local copy of the arguments moves, so the next block again counts from the
        // start.
        args.memory = static_cast<char*>(args.memory) + target.writePosition * 2 * int64_t(value);
    }
    args.gainDb = 0.0f;
    args.floatScale = 0;
    args.divisor = 1.0f;
    WriteFloatBlockToSample(args);
    target.writePosition += frames;
}

} // namespace

void SetSinkBuffer(FilterGraph* graph, int16_t* buffer, int size)
{
    graph->sink.callerBuffer = buffer;
    graph->sink.callerBufferSize = size;
}

win::HRESULT ReceiveSample(FilterGraph* graph, const MediaSample& sample)
{
    if (sample.length <= 0)
        return win::S_OK;
    if (graph->mode != kGraphRealtime) {
        WriteOffline(graph, sample);
        return win::S_OK;
    }
    if (sample.end == 0) {
        RecordLength(graph, sample.length); // the primer
        return win::S_OK;
    }
    DumpInputPin& sink = graph->sink;
    if (sink.callerBuffer) {
        bool const mono = (graph->options & kGraphForceMono) && graph->format.bitsPerSample == 16;
        if (mono) {
            // A mono sample has two bytes a frame and the caller's stereo buffer four; the smaller
            // frame count bounds both.
            int const frames = std::min(sample.length / 2, sink.callerBufferSize / 4);
            bool const leftOnly = graph->options & kGraphLeftOnly;
            // From the end, so that the sample may be the caller's own memory.
            for (int f = frames; f-- > 0;) {
                int16_t const value = sample.data[f];
                sink.callerBuffer[2 * f] = value;
                if (!leftOnly)
                    sink.callerBuffer[2 * f + 1] = value;
            }
        } else {
            std::memcpy(sink.callerBuffer, sample.data, size_t(std::min(sink.callerBufferSize, sample.length)));
        }
    }
    RecordLength(graph, sample.length);
    return win::S_OK;
}

} // namespace vistrel
