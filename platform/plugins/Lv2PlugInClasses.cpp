/*
 * Builds a throwaway lilv world to map plug-in URIs to class labels, and keeps the resulting map
 * in function-local statics until LV2_PATH changes.
 */
#include "platform/plugins/Lv2PlugInClasses.h"

#include <lilv/lilv.h>
#include <lv2/core/lv2.h>

#include <cstdlib>
#include <string_view>

namespace vistrel {

namespace {

    std::map<std::string, std::string> ReadLv2PlugInClasses()
    {
        std::map<std::string, std::string> classes;
        LilvWorld* world = lilv_world_new();
        if (!world)
            return classes;
        lilv_world_load_all(world);
        const LilvPlugins* plugins = lilv_world_get_all_plugins(world);
        LILV_FOREACH (plugins, i, plugins) {
            const LilvPlugin* plugin = lilv_plugins_get(plugins, i);
            // Copied into a std::string because the node belongs to the world freed below.
            std::string const uri = lilv_node_as_uri(lilv_plugin_get_uri(plugin));
            const LilvPluginClass* kind = lilv_plugin_get_class(plugin);
            std::string label;
            if (kind && std::string_view(lilv_node_as_uri(lilv_plugin_class_get_uri(kind))) != LV2_CORE__Plugin) {
                const LilvNode* text = lilv_plugin_class_get_label(kind);
                label = text ? lilv_node_as_string(text) : "";
                constexpr std::string_view kSuffix = " Plugin";
                // The strict comparison leaves a label that is nothing but the suffix whole;
                // "Reverb Plugin" (13 characters) loses 7 and gives "Reverb".
                if (label.size() > kSuffix.size() && std::string_view(label).ends_with(kSuffix))
                    label.erase(label.size() - kSuffix.size());
            }
            classes[uri] = label;
        }
        lilv_world_free(world);
        return classes;
    }

} // namespace

const std::map<std::string, std::string>& Lv2PlugInClasses()
{
    static std::string readFor;
    static bool read = false;
    static std::map<std::string, std::string> classes;
    const char* path = std::getenv("LV2_PATH");
    std::string const current = path ? path : "";
    // With LV2_PATH unset, current equals the initial readFor, so only the read flag makes the
    // first call load.
    if (!read || current != readFor) {
        // Refills the same map, so references to it stay valid but iterators into it do not; an
        // empty result is kept too.
        classes = ReadLv2PlugInClasses();
        readFor = current;
        read = true;
    }
    return classes;
}

} // namespace vistrel
