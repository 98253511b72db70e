#pragma once
// How a plug-in graph reaches its windows (the graph editor, a plug-in's
// property window): it closes them when the graph or the plug-in goes away,
// stores where an open property window stands and opens again the property
// windows a loaded graph had open. The windows are installed by the program
// at start-up and by each window as it opens; a job without windows runs its
// graphs without them.
//
// Thread: the user-interface thread.

namespace vistrel {

struct FilterGraph;
struct PInNode;
struct WindowPlacement;

struct PlugInWindows {
    void (*closeEditor)(FilterGraph* graph) = nullptr;
    void (*closeProperties)(PInNode* node) = nullptr;
    bool (*propertiesPlacement)(const PInNode* node, WindowPlacement& placement) = nullptr;
    int (*openProperties)(FilterGraph* graph, int position) = nullptr;
};

void SetPlugInWindows(const PlugInWindows& windows);
/// Closes the graph's editor (nothing without windows).
void CloseGraphEditorWindow(FilterGraph* graph);
/// Closes the node's property window (nothing without windows).
void ClosePlugInPropertiesWindow(PInNode* node);
/// Where the node's property window stands while it shows; false while it
/// is closed and without windows.
bool PlugInPropertiesWindowPlacement(const PInNode* node, WindowPlacement& placement);
/// Opens the property window of the graph's plug-in at `position` again
/// (nothing without windows).
void ReopenPlugInPropertiesWindow(FilterGraph* graph, int position);

} // namespace vistrel
