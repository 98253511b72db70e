/*
 * Offers the plug-in host a list of made-up stereo or other plug-ins without loading any library.
 * A test fills the plug-in table, the host scans it and makes instances by URI, and each run
 * scales the input by the gain and records what it saw. Instances refer back to their table entry,
 * so a behaviour changed through the finder takes effect at the next run. They also refer to the
 * log of their URI, which instances of the same plug-in share. The table must therefore not grow
 * or shrink while instances live.
 */
#pragma once
// A plug-in backend for tests: plug-ins described by a table, whose
// instances multiply by their "gain" control and can be told to misbehave.

#include "platform/plugins/PlugInBackend.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vistrel::testing {

/// What a fake plug-in does with a block.
enum class FakeBehaviour { Pass, Drop, Shorten, Fail };

struct FakePlugIn {
    std::string uri;
    std::string name;
    int inputs = 2;
    int outputs = 2;
    FakeBehaviour behaviour = FakeBehaviour::Pass;
    // This affects instantiation alone: Scan() still reports such a plug-in as usable, so a test
    // can have one that is listed and then refuses to load.
    bool loads = true; ///< false: no instance can be made
};

/// What the instances of one plug-in saw.
struct FakeLog {
    int instances = 0;
    int runs = 0;
    int64_t frames = 0;
    // Starts true and turns false for good at the first sample other than 0, so it also reads true
    // when nothing has run.
    bool onlySilence = true; ///< every input sample so far was 0
};

class FakePlugInBackend final : public PlugInBackend {
public:
    std::vector<FakePlugIn> plugins;
    std::map<std::string, FakeLog> logs;

    std::vector<PlugInDescription> Scan() override
    {
        std::vector<PlugInDescription> found;
        for (const FakePlugIn& plugin : plugins) {
            PlugInDescription d;
            d.uri = plugin.uri;
            d.name = plugin.name;
            d.author = "Test maker";
            d.audioInputs = plugin.inputs;
            d.audioOutputs = plugin.outputs;
            d.controls = Controls();
            d.usable = true;
            found.push_back(d);
        }
        return found;
    }

    std::unique_ptr<PlugInInstance> Instantiate(const std::string& uri, double) override
    {
        for (FakePlugIn& plugin : plugins)
            if (plugin.uri == uri) {
                if (!plugin.loads)
                    return nullptr;
                // Counted after the loads check, so refused attempts leave no trace. References to
                // map elements stay valid when other URIs are added, which lets the instance keep
                // one.
                ++logs[uri].instances;
                return std::make_unique<Instance>(plugin, logs[uri]);
            }
        return nullptr;
    }

    FakePlugIn* Find(const std::string& uri)
    {
        for (FakePlugIn& plugin : plugins)
            if (plugin.uri == uri)
                return &plugin;
        return nullptr;
    }

private:
    static std::vector<PlugInControlPort> Controls()
    {
        PlugInControlPort gain;
        gain.symbol = "gain";
        gain.name = "Gain";
        gain.minimum = 0.0f;
        gain.maximum = 4.0f;
        gain.defaultValue = 1.0f;
        return {gain};
    }

    class Instance final : public PlugInInstance {
    public:
        Instance(FakePlugIn& plugin, FakeLog& log) : m_plugin(plugin), m_log(log), m_controls(Controls()) {}
        int AudioInputs() const override { return m_plugin.inputs; }
        int AudioOutputs() const override { return m_plugin.outputs; }
        uint32_t MaxBlock() const override { return 256; }
        bool Activate() override { return true; }
        void Deactivate() override {}
        int64_t Run(const float* const* in, float* const* out, uint32_t frames) override
        {
            ++m_log.runs;
            m_log.frames += frames;
            // The inputs are looked at before any output is written, so the log stays right even
            // if a caller uses the same buffers for both.
            for (int c = 0; c < m_plugin.inputs; ++c)
                for (uint32_t f = 0; f < frames; ++f)
                    m_log.onlySilence = m_log.onlySilence && in[c][f] == 0.0f;
            for (int c = 0; c < m_plugin.outputs; ++c)
                for (uint32_t f = 0; f < frames; ++f)
                    out[c][f] = in[c % m_plugin.inputs][f] * m_gain;
            // The output is filled in full whatever the behaviour; only the returned frame count
            // differs. For 256 frames Pass gives 256, Shorten 128, Drop 0 and Fail -1.
            switch (m_plugin.behaviour) {
            case FakeBehaviour::Drop:
                return 0;
            case FakeBehaviour::Shorten:
                return frames / 2;
            case FakeBehaviour::Fail:
                return -1;
            default:
                return frames;
            }
        }
        const std::vector<PlugInControlPort>& Controls() const override { return m_controls; }
        float ControlValue(size_t) const override { return m_gain; }
        // The index is ignored because gain is the one control, and the value is not limited to
        // the 0 to 4 the port declares.
        void SetControlValue(size_t, float value) override { m_gain = value; }
        std::vector<PlugInPreset> Presets() override { return {}; }
        bool ApplyPreset(const std::string&) override { return false; }

    private:
        FakePlugIn& m_plugin;
        FakeLog& m_log;
        std::vector<PlugInControlPort> m_controls;
        float m_gain = 1.0f;
    };
};

} // namespace vistrel::testing
