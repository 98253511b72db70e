/*
 * Finds LV2 plug-ins through lilv, describes them and runs instances of them. Scan and Instantiate
 * work on one World, which holds lilv's data, the nodes used to classify ports and the table of
 * URI numbers; instances share its ownership and so can outlive the backend. An instance sorts its
 * ports, offers the plug-in its features and connects fixed memory for controls, CV and events
 * when it is built. Activate must come before Run, which connects the caller's audio buffers for
 * each block. Presets and saved state pass through lilv, and port values from a preset land in the
 * same floats the plug-in reads.
 */
#include "platform/plugins/Lv2Backend.h"

#include "platform/plugins/Lv2StateCheck.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/port-props/port-props.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstring>
#include <string_view>
#include <mutex>
#include <unordered_map>

namespace vistrel {

namespace {

constexpr const char* kRdfsLabel = "http://www.w3.org/2000/01/rdf-schema#label";
constexpr const char* kRdfsRange = "http://www.w3.org/2000/01/rdf-schema#range";
// A prefix: DeclaredKinds appends a type name such as "float" to it.
constexpr const char* kXsd = "http://www.w3.org/2001/XMLSchema#";
// Has to stay a multiple of 8, because the buffers are allocated as 64-bit words: 8192 bytes are
// 1024 words.
constexpr uint32_t kAtomBufferBytes = 8192;
// The subject of a plug-in's own state as this host saves it.
constexpr const char* kStateSubject = "urn:vistrel:plug-in-state";

// The features a plug-in may require of us.
const char* const kProvidedFeatures[] = {
    LV2_URID__map,
    LV2_URID__unmap,
    LV2_OPTIONS__options,
    LV2_BUF_SIZE__boundedBlockLength,
    LV2_CORE__inPlaceBroken,
    LV2_CORE__hardRTCapable,
    LV2_CORE__isLive,
};

// For nodes the caller owns, such as those from lilv_new_uri. Nodes that lilv only lends, such as
// a plug-in's URI or a port's symbol, must not be put in a Node, or they would be freed twice.
struct NodeFree {
    void operator()(LilvNode* node) const { lilv_node_free(node); }
};
using Node = std::unique_ptr<LilvNode, NodeFree>;

} // namespace

// What the backend and its instances share. The plug-ins are handed this object's address in the
// map and unmap handles, so it has to stay in place as long as an instance lives.
struct Lv2PlugInBackend::World {
    LilvWorld* world = nullptr;
    bool loaded = false;

    // Guards both `uris` and `names`, which have to grow together; plug-ins reach them through the
    // callbacks and may do so from threads of their own.
    std::mutex uridLock;
    std::unordered_map<std::string, LV2_URID> uris;
    std::vector<std::string> names;
    LV2_URID_Map map{};
    LV2_URID_Unmap unmap{};

    // Made once, since lilv asks for a node at each test of a port's class or property and the
    // scan makes several such tests per port.
    Node audio, control, cv, atom, input, output, connectionOptional, toggled, integer, logarithmic,
        sampleRate, preset, label;

    World()
    {
        world = lilv_world_new();
        map.handle = this;
        // LV2 wants plain C function pointers, so the lambdas capture nothing and get the World
        // back from the handle.
        map.map = [](LV2_URID_Map_Handle handle, const char* uri) {
            return static_cast<World*>(handle)->Map(uri);
        };
        unmap.handle = this;
        unmap.unmap = [](LV2_URID_Unmap_Handle handle, LV2_URID urid) {
            return static_cast<World*>(handle)->Unmap(urid);
        };
        auto uri = [this](const char* text) { return Node(lilv_new_uri(world, text)); };
        audio = uri(LV2_CORE__AudioPort);
        control = uri(LV2_CORE__ControlPort);
        cv = uri(LV2_CORE__CVPort);
        atom = uri(LV2_ATOM__AtomPort);
        input = uri(LV2_CORE__InputPort);
        output = uri(LV2_CORE__OutputPort);
        connectionOptional = uri(LV2_CORE__connectionOptional);
        toggled = uri(LV2_CORE__toggled);
        integer = uri(LV2_CORE__integer);
        logarithmic = uri(LV2_PORT_PROPS__logarithmic);
        sampleRate = uri(LV2_CORE__sampleRate);
        preset = uri(LV2_PRESETS__Preset);
        label = uri(kRdfsLabel);
    }

    // The nodes belong to the lilv world and have to go first. Left to the members' own
    // destruction they would be freed after this body, when the world is already gone.
    ~World()
    {
        audio.reset(), control.reset(), cv.reset(), atom.reset(), input.reset(), output.reset();
        connectionOptional.reset(), toggled.reset(), integer.reset(), logarithmic.reset();
        sampleRate.reset(), preset.reset(), label.reset();
        lilv_world_free(world);
    }

    // Discovery reads the installed bundles' descriptions and is done once per World; a plug-in
    // installed later does not show up in this one. No lock is taken, so the first Scan or Find
    // has to end before another thread starts one.
    void Load()
    {
        if (!loaded) {
            lilv_world_load_all(world);
            loaded = true;
        }
    }

    // Numbers start at 1, as LV2 keeps 0 for "no URID". With three URIs known, a new one gets 4
    // and its text goes to names[3]; for a known URI emplace changes nothing and the earlier
    // number is returned.
    LV2_URID Map(const char* uri)
    {
        std::lock_guard lock(uridLock);
        auto [it, added] = uris.emplace(uri, LV2_URID(names.size() + 1));
        if (added)
            names.emplace_back(uri);
        return it->second;
    }

    // Gives null for 0 and for numbers that Map has not handed out.
    const char* Unmap(LV2_URID urid)
    {
        std::lock_guard lock(uridLock);
        return urid >= 1 && urid <= names.size() ? names[urid - 1].c_str() : nullptr;
    }

    // The plug-in found belongs to the lilv world and is valid only as long as that is; null when
    // no installed plug-in has this URI.
    const LilvPlugin* Find(const std::string& uri)
    {
        Load();
        Node node(lilv_new_uri(world, uri.c_str()));
        return lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), node.get());
    }

    // Describes the input control ports in port order. If `indices` is given, it receives the port
    // index of each, so that element c of both vectors speaks of the same port.
    std::vector<PlugInControlPort> Controls(const LilvPlugin* plugin, double rate, std::vector<uint32_t>* indices)
    {
        std::vector<PlugInControlPort> controls;
        uint32_t const count = lilv_plugin_get_num_ports(plugin);
        std::vector<float> mins(count), maxs(count), defs(count);
        // lilv writes NaN where the description gives no value; the tests further down rely on it.
        lilv_plugin_get_port_ranges_float(plugin, mins.data(), maxs.data(), defs.data());
        for (uint32_t i = 0; i < count; ++i) {
            const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
            // Control outputs are left out: they are the plug-in's to write and not for a user to
            // set.
            if (!lilv_port_is_a(plugin, port, control.get()) || !lilv_port_is_a(plugin, port, input.get()))
                continue;
            PlugInControlPort info;
            info.symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
            // Unlike the symbol, the name is a new node that has to be freed here.
            LilvNode* name = lilv_port_get_name(plugin, port);
            info.name = name ? lilv_node_as_string(name) : info.symbol;
            lilv_node_free(name);
            info.toggled = lilv_port_has_property(plugin, port, toggled.get());
            info.integer = lilv_port_has_property(plugin, port, integer.get());
            info.logarithmic = lilv_port_has_property(plugin, port, logarithmic.get());
            // Such a port states its range as multiples of the sample rate: a maximum of 0.5 at
            // 48000 Hz becomes 24000.
            float const scale = lilv_port_has_property(plugin, port, sampleRate.get()) ? float(rate) : 1.0f;
            // Fills in missing bounds in this order, as each builds on the one before. A port that
            // is no toggle and gives only a minimum of 20 gets the maximum 21 and the default 20.
            info.minimum = std::isnan(mins[i]) ? (info.toggled ? 0.0f : 0.0f) : mins[i] * scale;
            info.maximum = std::isnan(maxs[i]) ? (info.toggled ? 1.0f : info.minimum + 1.0f) : maxs[i] * scale;
            info.defaultValue = std::isnan(defs[i]) ? info.minimum : defs[i] * scale;
            controls.push_back(std::move(info));
            if (indices)
                indices->push_back(i);
        }
        return controls;
    }
};

namespace {

// Takes ownership and frees the node, so it is only for lilv getters that return a new one. A null
// node gives an empty text.
std::string NodeText(LilvNode* node)
{
    std::string text = node ? lilv_node_as_string(node) : "";
    lilv_node_free(node);
    return text;
}

// Wraps one lilv instance. The plug-in keeps raw pointers into the members below, so neither the
// object nor its connected vectors may move or be resized after construction.
class Lv2Instance final : public PlugInInstance {
public:
    // Ports, options and features are prepared first because the plug-in may read the features
    // while it is instantiated. If it refuses, m_instance stays null, Valid tells so and
    // Instantiate drops the object.
    Lv2Instance(std::shared_ptr<Lv2PlugInBackend::World> world, const LilvPlugin* plugin, double rate)
        : m_world(std::move(world)), m_plugin(plugin), m_rate(float(rate))
    {
        Lv2PlugInBackend::World& w = *m_world;
        m_controls = w.Controls(plugin, rate, &m_controlPorts);
        uint32_t const count = lilv_plugin_get_num_ports(plugin);
        // One slot for every port, not just for the controls listed, so that control outputs have
        // a place to write to and a port index can be used directly.
        m_values.assign(count, 0.0f);
        m_kinds.assign(count, PortKind::Other);
        for (uint32_t i = 0; i < count; ++i) {
            const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
            bool const in = lilv_port_is_a(plugin, port, w.input.get());
            if (lilv_port_is_a(plugin, port, w.audio.get())) {
                m_kinds[i] = in ? PortKind::AudioIn : PortKind::AudioOut;
                (in ? m_audioIn : m_audioOut).push_back(i);
            } else if (lilv_port_is_a(plugin, port, w.control.get())) {
                m_kinds[i] = PortKind::Control;
            } else if (lilv_port_is_a(plugin, port, w.cv.get())) {
                m_kinds[i] = PortKind::Cv;
            } else if (lilv_port_is_a(plugin, port, w.atom.get())) {
                m_kinds[i] = in ? PortKind::AtomIn : PortKind::AtomOut;
            }
        }
        // Set before the ports are connected, so that the first Run already sees the defaults.
        for (size_t c = 0; c < m_controls.size(); ++c)
            m_values[m_controlPorts[c]] = m_controls[c].defaultValue;
        // Indexed by port too; the entries of ports of other kinds stay empty.
        m_cvBuffers.resize(count);
        m_atomBuffers.resize(count);

        // The block lengths promised to the plug-in. Run holds to the upper one by refusing longer
        // blocks; a plug-in may size its own buffers by it.
        m_minBlock = 1;
        m_maxBlock = int32_t(Lv2PlugInBackend::kMaxBlock);
        LV2_URID const intType = w.Map(LV2_ATOM__Int);
        LV2_URID const floatType = w.Map(LV2_ATOM__Float);
        // The options point at members, not at copies, so the values have to live as long as the
        // instance.
        m_options[0] = {LV2_OPTIONS_INSTANCE, 0, w.Map(LV2_BUF_SIZE__minBlockLength), sizeof(int32_t), intType,
            &m_minBlock};
        m_options[1] = {LV2_OPTIONS_INSTANCE, 0, w.Map(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t), intType,
            &m_maxBlock};
        m_options[2] = {LV2_OPTIONS_INSTANCE, 0, w.Map(LV2_BUF_SIZE__nominalBlockLength), sizeof(int32_t), intType,
            &m_maxBlock};
        m_options[3] = {LV2_OPTIONS_INSTANCE, 0, w.Map("http://lv2plug.in/ns/ext/parameters#sampleRate"),
            sizeof(float), floatType, &m_rate};
        // An entry of zeros ends the list; without it the plug-in would read past the array.
        m_options[4] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
        m_mapFeature = {LV2_URID__map, &w.map};
        m_unmapFeature = {LV2_URID__unmap, &w.unmap};
        m_optionsFeature = {LV2_OPTIONS__options, m_options};
        m_boundedFeature = {LV2_BUF_SIZE__boundedBlockLength, nullptr};
        // Ends with a null pointer, as LV2 requires. The same list is passed again when a preset
        // or state is restored.
        m_features = {&m_mapFeature, &m_unmapFeature, &m_optionsFeature, &m_boundedFeature, nullptr};
        // Looked up here so that Run needs neither the lock nor a possible allocation in Map.
        m_sequenceType = w.Map(LV2_ATOM__Sequence);
        m_chunkType = w.Map(LV2_ATOM__Chunk);

        m_instance = lilv_plugin_instantiate(plugin, rate, m_features.data());
        if (!m_instance)
            return;
        for (uint32_t i = 0; i < count; ++i) {
            switch (m_kinds[i]) {
            case PortKind::Control:
                // The plug-in reads and writes this float itself, which is why SetControlValue
                // only has to store a number for the next Run.
                lilv_instance_connect_port(m_instance, i, &m_values[i]);
                break;
            case PortKind::Cv:
                // Sized for the longest block. Run puts nothing into these buffers, so CV inputs
                // start out as zeros.
                m_cvBuffers[i].assign(Lv2PlugInBackend::kMaxBlock, 0.0f);
                lilv_instance_connect_port(m_instance, i, m_cvBuffers[i].data());
                break;
            case PortKind::AtomIn:
            case PortKind::AtomOut:
                m_atomBuffers[i].assign(kAtomBufferBytes / 8, 0);
                lilv_instance_connect_port(m_instance, i, m_atomBuffers[i].data());
                break;
            default:
                // Audio ports get their real buffers in Run. Ports of an unknown kind stay
                // unconnected, and Scan marks a plug-in unusable if such a port is not declared
                // optional.
                lilv_instance_connect_port(m_instance, i, nullptr);
                break;
            }
        }
    }

    ~Lv2Instance() override
    {
        if (!m_instance)
            return;
        // Some plug-ins set up in activate what their cleanup frees, and
        // crash when an instance that never ran is freed: one that was never
        // activated is activated once before it goes.
        if (!m_everActive)
            Activate();
        // Does nothing if the instance is already inactive. LV2 wants an active instance
        // deactivated before its cleanup, and the connected buffers still exist at this point,
        // since members are destroyed after this body.
        Deactivate();
        lilv_instance_free(m_instance);
    }

    bool Valid() const { return m_instance != nullptr; }

    int AudioInputs() const override { return int(m_audioIn.size()); }
    int AudioOutputs() const override { return int(m_audioOut.size()); }
    uint32_t MaxBlock() const override { return Lv2PlugInBackend::kMaxBlock; }

    // Repeated calls are harmless to the plug-in, as LV2 does not allow activating an active
    // instance. m_everActive stays set after Deactivate because the destructor asks whether the
    // instance was ever active, not whether it is now.
    bool Activate() override
    {
        if (!m_active)
            lilv_instance_activate(m_instance);
        m_active = true;
        m_everActive = true;
        return true;
    }

    void Deactivate() override
    {
        if (m_active)
            lilv_instance_deactivate(m_instance);
        m_active = false;
    }

    // Needs an activated instance, AudioInputs() input and AudioOutputs() output pointers, each to
    // at least `frames` samples. Returns `frames`, or -1 for a block that is too long, in which
    // case the outputs are left untouched.
    int64_t Run(const float* const* inputs, float* const* outputs, uint32_t frames) override
    {
        if (frames > Lv2PlugInBackend::kMaxBlock)
            return -1;
        // Connected anew for each block because the caller may pass other buffers every time. The
        // cast is needed as LV2 connects inputs and outputs through the same non-const pointer.
        for (size_t c = 0; c < m_audioIn.size(); ++c)
            lilv_instance_connect_port(m_instance, m_audioIn[c], const_cast<float*>(inputs[c]));
        for (size_t c = 0; c < m_audioOut.size(); ++c)
            lilv_instance_connect_port(m_instance, m_audioOut[c], outputs[c]);
        // The event headers are written again before each block, since the plug-in replaces those
        // of its outputs with what it produced.
        for (size_t i = 0; i < m_kinds.size(); ++i) {
            if (m_kinds[i] != PortKind::AtomIn && m_kinds[i] != PortKind::AtomOut)
                continue;
            auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(m_atomBuffers[i].data());
            if (m_kinds[i] == PortKind::AtomIn) {
                // A sequence whose size covers just its body header holds no events: the plug-in
                // gets an empty input.
                sequence->atom.size = sizeof(LV2_Atom_Sequence_Body);
                sequence->atom.type = m_sequenceType;
            } else {
                // For an output the size tells the plug-in how much room it has after the atom
                // header: 8192 - 8 = 8184 bytes. The chunk type marks the content as not yet
                // written.
                sequence->atom.size = kAtomBufferBytes - sizeof(LV2_Atom);
                sequence->atom.type = m_chunkType;
            }
            sequence->body.unit = 0;
            sequence->body.pad = 0;
        }
        lilv_instance_run(m_instance, frames);
        return frames;
    }

    const std::vector<PlugInControlPort>& Controls() const override { return m_controls; }
    // `control` counts the entries of Controls(), not the ports; an index beyond them reads as 0.
    float ControlValue(size_t control) const override
    {
        return control < m_controls.size() ? m_values[m_controlPorts[control]] : 0.0f;
    }
    // Stores the value as given, without holding it to the port's minimum and maximum; an unknown
    // index is ignored.
    void SetControlValue(size_t control, float value) override
    {
        if (control < m_controls.size())
            m_values[m_controlPorts[control]] = value;
    }

    std::vector<PlugInPreset> Presets() override
    {
        std::vector<PlugInPreset> presets;
        Lv2PlugInBackend::World& w = *m_world;
        LilvNodes* related = lilv_plugin_get_related(m_plugin, w.preset.get());
        LILV_FOREACH (nodes, i, related) {
            const LilvNode* preset = lilv_nodes_get(related, i);
            // A preset's label usually stands in a file of its own that discovery does not read,
            // so that file has to be loaded before the label is looked up.
            lilv_world_load_resource(w.world, preset);
            LilvNodes* labels = lilv_world_find_nodes(w.world, preset, w.label.get(), nullptr);
            PlugInPreset entry;
            entry.uri = lilv_node_as_uri(preset);
            // A preset without a label is listed under its URI. Both texts are copied, so the
            // nodes can be freed afterwards.
            entry.label = labels && lilv_nodes_size(labels) ? lilv_node_as_string(lilv_nodes_get_first(labels))
                                                            : entry.uri;
            lilv_nodes_free(labels);
            presets.push_back(std::move(entry));
        }
        lilv_nodes_free(related);
        return presets;
    }

    // Loads the preset's data itself, so Presets need not have been called before. False when lilv
    // finds no state under this URI.
    bool ApplyPreset(const std::string& uri) override
    {
        Lv2PlugInBackend::World& w = *m_world;
        Node node(lilv_new_uri(w.world, uri.c_str()));
        lilv_world_load_resource(w.world, node.get());
        LilvState* state = lilv_state_new_from_world(w.world, &w.map, node.get());
        if (!state)
            return false;
        // Port values come back through SetPortValue, with `this` as its user pointer, and go into
        // m_values; other properties go to the plug-in's own state interface if it has one.
        lilv_state_restore(state, m_instance, &Lv2Instance::SetPortValue, this, 0, m_features.data());
        lilv_state_free(state);
        return true;
    }

    // Answered from the plug-in's description, without calling the plug-in.
    bool HasOwnState() const override
    {
        Node iface(lilv_new_uri(m_world->world, LV2_STATE__interface));
        return lilv_plugin_has_extension_data(m_plugin, iface.get());
    }

    // Saves what the plug-in stores through its state interface and leaves the control ports out,
    // as NoPortValue has none to give. The flags ask for values that can be copied as plain bytes
    // and read on another machine. `text` changes only on success.
    bool SaveOwnState(std::string& text) override
    {
        Lv2PlugInBackend::World& w = *m_world;
        LilvState* state = lilv_state_new_from_instance(m_plugin, m_instance, &w.map, nullptr, nullptr, nullptr,
            nullptr, &Lv2Instance::NoPortValue, this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, m_features.data());
        if (!state)
            return false;
        // The subject written here is the one LoadOwnState passes to its check, so both have to
        // use the same constant.
        char* serialised = lilv_state_to_string(w.world, &w.map, &w.unmap, state, kStateSubject, nullptr);
        lilv_state_free(state);
        if (!serialised)
            return false;
        text = serialised;
        lilv_free(serialised);
        return true;
    }

    bool LoadOwnState(std::string_view text, std::string& why) override
    {
        Lv2PlugInBackend::World& w = *m_world;
        // What a file holds reaches neither lilv nor the plug-in before it
        // has the shape and the property types of the plug-in's own state.
        std::string reference;
        if (!SaveOwnState(reference)) {
            why = "the plug-in gives no state of its own to compare it with";
            return false;
        }
        if (!CheckLv2StateText(text, reference, kStateSubject, lilv_node_as_uri(lilv_plugin_get_uri(m_plugin)),
                [&](const std::string& property) { return DeclaredKinds(property); }, why))
            return false;
        // A string_view need not end in a zero byte, but lilv reads a C string.
        std::string const copy(text);
        LilvState* state = lilv_state_new_from_string(w.world, &w.map, copy.c_str());
        if (!state) {
            why = "lilv cannot read it";
            return false;
        }
        // Without a function for port values, any that the text holds are not applied. lilv
        // reports no result here, so true means that the state was handed over, not that the
        // plug-in accepted every property.
        lilv_state_restore(state, m_instance, nullptr, nullptr, 0, m_features.data());
        lilv_state_free(state);
        return true;
    }

private:
    // Control and Cv cover both directions; for audio and atom ports Run has to tell inputs from
    // outputs.
    enum class PortKind { Other, AudioIn, AudioOut, Control, Cv, AtomIn, AtomOut };

    // The kinds of value the plug-in's description gives `property` (its
    // rdfs:range), as the state's text holds them.
    std::vector<std::string> DeclaredKinds(const std::string& property) const
    {
        Lv2PlugInBackend::World& w = *m_world;
        Node subject(lilv_new_uri(w.world, property.c_str()));
        Node range(lilv_new_uri(w.world, kRdfsRange));
        std::vector<std::string> kinds;
        LilvNodes* ranges = lilv_world_find_nodes(w.world, subject.get(), range.get(), nullptr);
        LILV_FOREACH (nodes, i, ranges) {
            const LilvNode* node = lilv_nodes_get(ranges, i);
            // A range can also be a nameless node, such as a class made up of others, which has no
            // URI to compare.
            if (!lilv_node_is_uri(node))
                continue;
            std::string const type = lilv_node_as_uri(node);
            // Pairs an atom type with the forms its values may take in the text: a property with
            // the range atom Float gives the one kind "float" of XML Schema, while String gives
            // three. Types not listed add nothing, so the result can be empty.
            static const std::pair<const char*, std::vector<std::string>> kTypes[] = {
                { LV2_ATOM__String, { kLv2StringKind, kLv2LanguageStringKind, kLv2TypedStringKind } },
                { LV2_ATOM__Path, { kLv2StringKind, "a URI", LV2_ATOM__Path } },
                { LV2_ATOM__URI, { "a URI" } },
                { LV2_ATOM__URID, { "a URI" } },
                { LV2_ATOM__Float, { std::string(kXsd) + "float" } },
                { LV2_ATOM__Double, { std::string(kXsd) + "double" } },
                { LV2_ATOM__Int, { std::string(kXsd) + "int" } },
                { LV2_ATOM__Long, { std::string(kXsd) + "long" } },
                { LV2_ATOM__Bool, { std::string(kXsd) + "boolean" } },
            };
            // Goes on after a match, and a property with several ranges collects the kinds of all
            // that are listed.
            for (const auto& [atom, matching] : kTypes)
                if (type == atom)
                    kinds.insert(kinds.end(), matching.begin(), matching.end());
        }
        lilv_nodes_free(ranges);
        return kinds;
    }

    // Called by lilv for port values while saving; a null value makes it leave the port out.
    static const void* NoPortValue(const char*, void*, uint32_t* size, uint32_t* type)
    {
        *size = 0;
        *type = 0;
        return nullptr;
    }

    // Called by lilv for each port value of a preset. Float, double and 32-bit integer become
    // float, so an integer 3 is stored as 3.0; a value of another type or with a size that does
    // not fit leaves the port as it was.
    static void SetPortValue(const char* symbol, void* user, const void* value, uint32_t size, uint32_t type)
    {
        auto* self = static_cast<Lv2Instance*>(user);
        Lv2PlugInBackend::World& w = *self->m_world;
        float number = 0.0f;
        if (type == w.Map(LV2_ATOM__Float) && size == sizeof(float))
            std::memcpy(&number, value, sizeof(float));
        else if (type == w.Map(LV2_ATOM__Double) && size == sizeof(double)) {
            // Copied bytewise because `value` is an untyped pointer whose alignment is not known.
            double d = 0;
            std::memcpy(&d, value, sizeof(double));
            number = float(d);
        } else if (type == w.Map(LV2_ATOM__Int) && size == sizeof(int32_t)) {
            int32_t i = 0;
            std::memcpy(&i, value, sizeof(int32_t));
            number = float(i);
        } else
            return;
        // Searches the input controls only, so a preset cannot write to other ports; a symbol not
        // found there is ignored.
        for (size_t c = 0; c < self->m_controls.size(); ++c) {
            if (self->m_controls[c].symbol == symbol) {
                self->m_values[self->m_controlPorts[c]] = number;
                return;
            }
        }
    }

    // Keeps alive what m_plugin and the map features point into. As the first member it is
    // destroyed last.
    std::shared_ptr<Lv2PlugInBackend::World> m_world;
    const LilvPlugin* m_plugin;
    float m_rate;
    LilvInstance* m_instance = nullptr;
    bool m_active = false;
    bool m_everActive = false;
    std::vector<PlugInControlPort> m_controls;
    // Runs parallel to m_controls: the port index of each control, and with it the slot in
    // m_values.
    std::vector<uint32_t> m_controlPorts;
    std::vector<float> m_values;
    std::vector<PortKind> m_kinds;
    std::vector<uint32_t> m_audioIn, m_audioOut;
    std::vector<std::vector<float>> m_cvBuffers;
    // Made of 64-bit words because LV2 atoms have to start at an address divisible by 8.
    std::vector<std::vector<uint64_t>> m_atomBuffers;
    int32_t m_minBlock = 1;
    int32_t m_maxBlock = 0;
    LV2_Options_Option m_options[5]{};
    LV2_Feature m_mapFeature{}, m_unmapFeature{}, m_optionsFeature{}, m_boundedFeature{};
    std::vector<const LV2_Feature*> m_features;
    LV2_URID m_sequenceType = 0;
    LV2_URID m_chunkType = 0;
};

} // namespace

// Cheap: the installed plug-ins are not read until the first Scan or Instantiate.
Lv2PlugInBackend::Lv2PlugInBackend() : m_world(std::make_shared<World>()) {}

Lv2PlugInBackend::~Lv2PlugInBackend() = default;

namespace {

    // The label of the plug-in's class without a trailing " Plugin"
    // ("Amplifier Plugin" gives "Amplifier"); empty for the plain class.
    std::string ClassLabel(const LilvPlugin* plugin)
    {
        const LilvPluginClass* kind = lilv_plugin_get_class(plugin);
        // The general class says nothing about the plug-in, so it gives no group.
        if (!kind || std::string_view(lilv_node_as_uri(lilv_plugin_class_get_uri(kind))) == LV2_CORE__Plugin)
            return {};
        const LilvNode* text = lilv_plugin_class_get_label(kind);
        std::string label = text ? lilv_node_as_string(text) : "";
        constexpr std::string_view kSuffix = " Plugin";
        // The size test keeps a label that consists of nothing but the suffix from ending up
        // empty. "Amplifier Plugin" has 16 characters and the suffix 7, so the erase starts at 9.
        if (label.size() > kSuffix.size() && std::string_view(label).ends_with(kSuffix))
            label.erase(label.size() - kSuffix.size());
        return label;
    }

} // namespace

// Lists the unusable plug-ins too, with `usable` false and the first obstacle met as the refusal:
// features are tested before ports, and later findings do not replace it.
std::vector<PlugInDescription> Lv2PlugInBackend::Scan()
{
    World& w = *m_world;
    w.Load();
    std::vector<PlugInDescription> found;
    const LilvPlugins* plugins = lilv_world_get_all_plugins(w.world);
    LILV_FOREACH (plugins, i, plugins) {
        const LilvPlugin* plugin = lilv_plugins_get(plugins, i);
        PlugInDescription description;
        description.uri = lilv_node_as_uri(lilv_plugin_get_uri(plugin));
        // Name and author come as new nodes, which NodeText frees; the URI above is only lent by
        // lilv.
        description.name = NodeText(lilv_plugin_get_name(plugin));
        description.author = NodeText(lilv_plugin_get_author_name(plugin));
        description.group = ClassLabel(plugin);
        description.usable = true;

        LilvNodes* required = lilv_plugin_get_required_features(plugin);
        LILV_FOREACH (nodes, f, required) {
            const char* feature = lilv_node_as_uri(lilv_nodes_get(required, f));
            bool provided = false;
            // Optional features are not looked at, as a plug-in has to work without them.
            for (const char* ours : kProvidedFeatures)
                provided = provided || std::strcmp(feature, ours) == 0;
            if (!provided && description.usable) {
                description.usable = false;
                description.refusal = std::string("requires the feature ") + feature;
            }
        }
        lilv_nodes_free(required);

        uint32_t const ports = lilv_plugin_get_num_ports(plugin);
        for (uint32_t p = 0; p < ports; ++p) {
            const LilvPort* port = lilv_plugin_get_port_by_index(plugin, p);
            // An audio port that is not an input is counted as an output, the same way the
            // instance sorts it.
            bool const in = lilv_port_is_a(plugin, port, w.input.get());
            if (lilv_port_is_a(plugin, port, w.audio.get()))
                ++(in ? description.audioInputs : description.audioOutputs);
            else if (!lilv_port_is_a(plugin, port, w.control.get()) && !lilv_port_is_a(plugin, port, w.cv.get())
                && !lilv_port_is_a(plugin, port, w.atom.get())
                && !lilv_port_has_property(plugin, port, w.connectionOptional.get()) && description.usable) {
                description.usable = false;
                description.refusal = "has a port of a kind the host cannot connect";
            }
        }
        // No rate is known yet, so 48000 Hz stands in. For ports scaled by the rate the instance's
        // own Controls() may differ: a maximum of 0.5 is 24000 here but 22050 in an instance at
        // 44100 Hz.
        description.controls = w.Controls(plugin, 48000.0, nullptr);
        found.push_back(std::move(description));
    }
    return found;
}

// Null when no plug-in has this URI or when the plug-in refuses to start. The rate holds for the
// instance's whole life, as it went into the options and the scaled control ranges.
std::unique_ptr<PlugInInstance> Lv2PlugInBackend::Instantiate(const std::string& uri, double rate)
{
    const LilvPlugin* plugin = m_world->Find(uri);
    if (!plugin)
        return nullptr;
    auto instance = std::make_unique<Lv2Instance>(m_world, plugin, rate);
    if (!instance->Valid())
        return nullptr;
    return instance;
}

} // namespace vistrel
