/*
 * Carries one media sample through the connected plug-ins of a graph and gives the result to its
 * sink. DeliverDownstream splits the 16-bit frames into float channel buffers, lets the connected
 * nodes in turn write from one buffer set into the other, and packs the last output back into
 * 16-bit frames. Both sets and the packed sample belong to the graph, so only one delivery at a
 * time may use them. The number of instances MakeNodeInstances gave a node decides how its
 * channels are wired here.
 */
#include "AudioEffects/plugins/GraphChain.h"

#include "AudioEffects/plugins/FilterGraph.h"

#include <algorithm>
#include <cmath>

namespace vistrel {

namespace {

// Rounds before clamping: 1.0 becomes 32768 and then 32767, while -1.0 fits as -32768.
int16_t ToPcm(float value)
{
    float const scaled = std::nearbyint(value * 32768.0f);
    return int16_t(std::clamp(scaled, -32768.0f, 32767.0f));
}

} // namespace

bool MakeNodeInstances(FilterGraph* graph, PInNode* node, int count)
{
    if (int(node->instances.size()) == count)
        return true;
    std::vector<uint8_t> state;
    // Saved before the count changes, so that added instances start with the first one's settings.
    if (PlugInInstance* first = node->Instance())
        state = SavePlugInState(*first);
    // Shrinks from the back, which keeps the first instance, the one whose controls stand for the
    // node.
    while (int(node->instances.size()) > count)
        node->instances.pop_back();
    while (int(node->instances.size()) < count) {
        std::unique_ptr<PlugInInstance> instance
            = CurrentPlugInBackend().Instantiate(node->uri, double(graph->format.samplesPerSec));
        if (!instance)
            return false;
        if (!state.empty())
            LoadPlugInState(*instance, state.data(), state.size());
        if (graph->running)
            instance->Activate();
        node->instances.push_back(std::move(instance));
    }
    return true;
}

win::HRESULT DeliverDownstream(FilterGraph* graph, const MediaSample& sample)
{
    int channels = graph->format.channels;
    if (channels < 1 || sample.length <= 0)
        return ReceiveSample(graph, sample);
    // Two bytes a value: 4096 bytes in stereo are 1024 frames.
    int64_t frames = sample.length / (2 * channels);

    // Into float channel buffers.
    std::vector<std::vector<float>>& current = graph->work;
    std::vector<std::vector<float>>& next = graph->workNext;
    current.resize(size_t(channels));
    for (int c = 0; c < channels; ++c) {
        current[size_t(c)].resize(size_t(frames));
        for (int64_t f = 0; f < frames; ++f)
            current[size_t(c)][size_t(f)] = float(sample.data[f * channels + c]) / 32768.0f;
    }

    const float* in[2] = {};
    float* out[2] = {};
    for (const auto& node : graph->nodes) {
        if (!node->connected)
            continue;
        bool const dual = node->instances.size() == 2;
        int const outChannels = dual ? 2 : node->audioOutputs;
        if (outChannels > 2 || (!dual && node->audioInputs != channels))
            return win::E_FAIL;
        next.resize(size_t(outChannels));
        for (auto& buffer : next)
            buffer.assign(size_t(frames), 0.0f);
        int64_t produced = 0;
        for (size_t k = 0; k < node->instances.size(); ++k) {
            PlugInInstance& instance = *node->instances[k];
            uint32_t const block = std::max<uint32_t>(1, instance.MaxBlock());
            int64_t written = 0;
            // A block of 512 splits 1000 frames into runs of 512 and 488. Output is packed by what
            // was written, not by the read position, so a short run leaves no gap.
            for (int64_t at = 0; at < frames;) {
                uint32_t const n = uint32_t(std::min<int64_t>(block, frames - at));
                if (dual) {
                    in[0] = current[k].data() + at;
                    out[0] = next[k].data() + written;
                } else {
                    for (int c = 0; c < channels; ++c)
                        in[c] = current[size_t(c)].data() + at;
                    for (int c = 0; c < outChannels; ++c)
                        out[c] = next[size_t(c)].data() + written;
                }
                int64_t const got = instance.Run(in, out, n);
                if (got < 0)
                    return win::E_FAIL;
                written += std::min<int64_t>(got, frames - written);
                at += n;
            }
            // Two instances may return different lengths; the shorter one counts, so that both
            // channels stay equally long.
            produced = k == 0 ? written : std::min(produced, written);
        }
        if (produced == 0)
            return win::S_OK; // passed nothing on
        for (auto& buffer : next)
            buffer.resize(size_t(produced));
        // Exchanges the contents of the graph's two buffer sets; the references stay valid for the
        // next node.
        std::swap(current, next);
        channels = outChannels;
        frames = produced;
    }

    // Back to 16-bit frames; a plug-in may have changed the length.
    std::vector<int16_t>& processed = graph->processed;
    processed.resize(size_t(frames * channels));
    for (int64_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            processed[size_t(f * channels + c)] = ToPcm(current[size_t(c)][size_t(f)]);
    MediaSample result = sample;
    result.data = processed.data();
    result.capacity = int(processed.size() * 2);
    result.length = int(processed.size() * 2);
    return ReceiveSample(graph, result);
}

} // namespace vistrel
