#pragma once
// The LV2 plug-ins installed on the machine, through lilv: the scan loads
// every bundle on the LV2 path (LV2_PATH when set, else the system's
// folders) once, when the backend is first asked. A plug-in is usable when
// every feature it requires is one the host provides (URID map and unmap,
// options, bounded block length, in-place broken, hard-RT capable, live)
// and every port it has is an audio, control, CV or atom port or may stay
// unconnected. Atom inputs receive empty sequences; CV inputs zeros.
//
// Thread: as PlugInBackend.h.

#include "platform/plugins/PlugInBackend.h"

#include <memory>

namespace vistrel {

class Lv2PlugInBackend final : public PlugInBackend {
public:
    /// Largest block a Run is given (the bounded block length announced).
    static constexpr uint32_t kMaxBlock = 4096;

    Lv2PlugInBackend();
    ~Lv2PlugInBackend() override;
    Lv2PlugInBackend(const Lv2PlugInBackend&) = delete;
    Lv2PlugInBackend& operator=(const Lv2PlugInBackend&) = delete;

    std::vector<PlugInDescription> Scan() override;
    std::unique_ptr<PlugInInstance> Instantiate(const std::string& uri, double rate) override;

    struct World;

private:
    std::shared_ptr<World> m_world;
};

} // namespace vistrel
