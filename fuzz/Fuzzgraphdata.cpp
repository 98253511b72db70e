// The plug-in graph data of a slideshow's chunks (track, object and master
// graphs): the input read into a new track graph the way the project
// file's load reads a graph chunk, against a few installed LV2 plug-ins
// (one of them keeps a state of its own), then the graph destroyed. The
// plug-ins come from a private LV2 path of links to their bundles.

#include "fuzz/FuzzSupport.h"
#include "AudioEffects/plugins/FilterGraph.h"
#include "AudioEffects/plugins/GraphData.h"
#include "AudioEffects/plugins/GraphTypes.h"
#include "AudioEffects/plugins/PlugInHost.h"
#include "platform/plugins/Lv2Backend.h"

#include <QApplication>

#include <memory>

namespace {

void SetUpGraphPlugIns()
{
    static bool const done = [] {
        namespace fs = std::filesystem;
        fs::path const lv2 = vistrel::fuzz::Folder() / "lv2";
        fs::create_directories(lv2);
        for (const char* bundle : { "amp-swh.lv2", "foverdrive-swh.lv2", "balance.lv2", "fat1.lv2", "core.lv2",
                 "atom.lv2", "buf-size.lv2", "options.lv2", "urid.lv2", "units.lv2", "port-props.lv2", "presets.lv2",
                 "state.lv2", "midi.lv2", "time.lv2", "ui.lv2", "parameters.lv2", "log.lv2", "port-groups.lv2",
                 "worker.lv2", "patch.lv2", "resize-port.lv2", "event.lv2", "data-access.lv2", "instance-access.lv2",
                 "morph.lv2", "uri-map.lv2" }) {
            fs::path const installed = fs::path("/usr/lib/lv2") / bundle;
            std::error_code error;
            if (fs::exists(installed))
                fs::create_directory_symlink(installed, lv2 / bundle, error);
        }
        setenv("LV2_PATH", lv2.c_str(), 1);
        static auto* backend = new vistrel::Lv2PlugInBackend;
        vistrel::SetPlugInBackend(backend);
        vistrel::InitPlugInHost();
        return true;
    }();
    (void)done;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vistrel;
    fuzz::EnsureEngine();
    SetUpGraphPlugIns();
    ui::ScriptedRequesters requesters(ui::Unanswered::Closed);
    FilterGraph* graph = nullptr;
    CreatePlugInGraph(&graph, nullptr, kGraphRealtime, kGraphTrack);
    ReadPlugInGraphData(std::span<const uint8_t>(data, size), nullptr, &graph, kGraphRealtime, kGraphTrack);
    DestroyPlugInGraph(&graph, true);
    return 0;
}
