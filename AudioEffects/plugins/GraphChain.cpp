#include "AudioEffects/plugins/GraphChain.h"

#include "AudioEffects/plugins/FilterGraph.h"

#include <algorithm>
#include <cmath>

namespace vistrel {

namespace {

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
    if (PlugInInstance* first = node->Instance())
        state = SavePlugInState(*first);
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
    int64_t frames = sample.length / (2 * channels);

    // Into float channel buffers.
    std::vector<std::vector<float>> current(size_t(channels), std::vector<float>(static_cast<size_t>(frames)));
    for (int64_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            current[size_t(c)][size_t(f)] = float(sample.data[f * channels + c]) / 32768.0f;

    for (const auto& node : graph->nodes) {
        if (!node->connected)
            continue;
        bool const dual = node->instances.size() == 2;
        int const outChannels = dual ? 2 : node->audioOutputs;
        std::vector<std::vector<float>> next(size_t(outChannels), std::vector<float>(static_cast<size_t>(frames)));
        int64_t produced = 0;
        for (size_t k = 0; k < node->instances.size(); ++k) {
            PlugInInstance& instance = *node->instances[k];
            uint32_t const block = std::max<uint32_t>(1, instance.MaxBlock());
            int64_t written = 0;
            for (int64_t at = 0; at < frames;) {
                uint32_t const n = uint32_t(std::min<int64_t>(block, frames - at));
                std::vector<const float*> in;
                std::vector<float*> out;
                if (dual) {
                    in.push_back(current[k].data() + at);
                    out.push_back(next[k].data() + written);
                } else {
                    for (auto& buffer : current)
                        in.push_back(buffer.data() + at);
                    for (auto& buffer : next)
                        out.push_back(buffer.data() + written);
                }
                int64_t const got = instance.Run(in.data(), out.data(), n);
                if (got < 0)
                    return win::E_FAIL;
                written += std::min<int64_t>(got, frames - written);
                at += n;
            }
            produced = k == 0 ? written : std::min(produced, written);
        }
        if (produced == 0)
            return win::S_OK; // passed nothing on
        for (auto& buffer : next)
            buffer.resize(size_t(produced));
        current = std::move(next);
        channels = outChannels;
        frames = produced;
    }

    // Back to 16-bit frames; a plug-in may have changed the length.
    std::vector<int16_t> out(size_t(frames * channels));
    for (int64_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            out[size_t(f * channels + c)] = ToPcm(current[size_t(c)][size_t(f)]);
    MediaSample result = sample;
    result.data = out.data();
    result.capacity = int(out.size() * 2);
    result.length = int(out.size() * 2);
    return ReceiveSample(graph, result);
}

} // namespace vistrel
