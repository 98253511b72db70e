#pragma once
// The audio plug-in layer: finds the installed plug-ins and runs them on
// blocks of float frames. `Lv2PlugInBackend` (Lv2Backend.h) is the real one;
// tests may register another.
//
// A plug-in's state travels as one blob (SavePlugInState): a u32 count, then
// per control input port its symbol (u32 byte length and UTF-8 text) and its
// f32 value; when the plug-in keeps a state of its own, a second block
// follows (u32 byte length and the plug-in's serialised state). All numbers
// are little-endian.
//
// Thread: scanning, instantiating, activating and the state calls on the
// user-interface thread; Run on the thread that pushes audio, never at the
// same time as another call on the same instance.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vistrel {

/// One control input port as the plug-in describes it.
struct PlugInControlPort {
    std::string symbol;
    std::string name;
    float minimum = 0.0f;
    float maximum = 1.0f;
    float defaultValue = 0.0f;
    bool toggled = false; ///< an on/off switch (0 or 1)
    bool integer = false; ///< whole numbers only
    bool logarithmic = false; ///< best shown on a logarithmic scale
};

/// One preset a plug-in ships.
struct PlugInPreset {
    std::string uri;
    std::string label;
};

/// One installed plug-in as the scan found it.
struct PlugInDescription {
    std::string uri;
    std::string name; ///< UTF-8, as the plug-in names itself
    std::string author; ///< its maker; empty when it names none
    /// The class it names for itself ("Reverb", "Delay", "Amplifier"), without
    /// a trailing " Plugin"; empty for a plug-in of the plain plug-in class.
    std::string group;
    int audioInputs = 0;
    int audioOutputs = 0;
    std::vector<PlugInControlPort> controls;
    bool usable = false; ///< every feature it requires is provided and every port can be connected
    std::string refusal; ///< why it is not usable
};

/// A running copy of a plug-in.
class PlugInInstance {
public:
    virtual ~PlugInInstance() = default;
    virtual int AudioInputs() const = 0;
    virtual int AudioOutputs() const = 0;
    /// Largest block one Run may be given.
    virtual uint32_t MaxBlock() const = 0;
    virtual bool Activate() = 0;
    virtual void Deactivate() = 0;
    /// Processes `frames` (at most MaxBlock) frames: `inputs` holds
    /// AudioInputs() channel buffers, `outputs` AudioOutputs(). Gives the
    /// frames written to the outputs (a real plug-in always writes all of
    /// them), 0 when it passed nothing on, negative on a failure.
    virtual int64_t Run(const float* const* inputs, float* const* outputs, uint32_t frames) = 0;

    virtual const std::vector<PlugInControlPort>& Controls() const = 0;
    virtual float ControlValue(size_t control) const = 0;
    virtual void SetControlValue(size_t control, float value) = 0;

    virtual std::vector<PlugInPreset> Presets() = 0;
    /// Moves the controls (and the plug-in's own state) to the preset's.
    virtual bool ApplyPreset(const std::string& uri) = 0;

    /// True when the plug-in keeps a state beyond its control values.
    virtual bool HasOwnState() const { return false; }
    /// The plug-in's own state as text; false when it has none or fails.
    virtual bool SaveOwnState(std::string& /*text*/) { return false; }
    /// Restores the plug-in's own state from `text` once it passed the
    /// plug-in's checks; false (the state left as it was) with the reason
    /// in `why` when it did not.
    virtual bool LoadOwnState(std::string_view /*text*/, std::string& why)
    {
        why = "the plug-in keeps no state of its own";
        return false;
    }
};

class PlugInBackend {
public:
    virtual ~PlugInBackend() = default;
    /// Every plug-in found, usable or not, in the order found.
    virtual std::vector<PlugInDescription> Scan() = 0;
    /// A new instance of the plug-in `uri` at `rate` Hz; null when it cannot
    /// be made (unknown, not usable, or the plug-in refuses).
    virtual std::unique_ptr<PlugInInstance> Instantiate(const std::string& uri, double rate) = 0;
};

/// The registered backend; the LV2 backend (made on first use) when none is.
PlugInBackend& CurrentPlugInBackend();
/// Registers `backend` (not owned); null goes back to the LV2 backend.
void SetPlugInBackend(PlugInBackend* backend);

/// Bytes SavePlugInState writes for the control values of `controls`,
/// without the plug-in's own state.
uint64_t PlugInControlStateSize(const std::vector<PlugInControlPort>& controls);
/// The state blob of `instance`.
std::vector<uint8_t> SavePlugInState(PlugInInstance& instance);
/// Sets the controls named in `blob` (unknown symbols are passed over) and
/// hands its second block to the plug-in. False when the blob is cut short
/// or malformed (what was read before stays applied), or when the plug-in
/// refused its own state (the reason, in words, in `why` when given).
bool LoadPlugInState(PlugInInstance& instance, const uint8_t* blob, size_t size, std::string* why = nullptr);

} // namespace vistrel
