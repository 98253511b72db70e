/*
 * Passes window requests on through one shared table of function pointers. SetPlugInWindows
 * replaces the whole table, so an entry left null in the new one switches that request off.
 */
#include "AudioEffects/plugins/GraphWindows.h"

namespace vistrel {

namespace {

    PlugInWindows s_windows;

} // namespace

void SetPlugInWindows(const PlugInWindows& windows) { s_windows = windows; }

void CloseGraphEditorWindow(FilterGraph* graph)
{
    if (s_windows.closeEditor)
        s_windows.closeEditor(graph);
}

void ClosePlugInPropertiesWindow(PInNode* node)
{
    if (s_windows.closeProperties)
        s_windows.closeProperties(node);
}

bool PlugInPropertiesWindowPlacement(const PInNode* node, WindowPlacement& placement)
{
    // Without an installed function the placement is left untouched.
    return s_windows.propertiesPlacement && s_windows.propertiesPlacement(node, placement);
}

void ReopenPlugInPropertiesWindow(FilterGraph* graph, int position)
{
    if (s_windows.openProperties)
        s_windows.openProperties(graph, position);
}

} // namespace vistrel
