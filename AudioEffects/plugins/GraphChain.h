#pragma once
// The path of a media sample from the source through the connected plug-ins
// of a graph to its sink.
//
// Thread: inside a delivery, under the graph's stream lock.

#include "AudioEffects/plugins/GraphSink.h"

namespace vistrel {

struct FilterGraph;
struct PInNode;

/// Runs `sample` through the connected plug-ins and hands the result to the
/// sink. S_OK also when a plug-in passed nothing on (the sink then receives
/// nothing); a negative code when a plug-in failed.
win::HRESULT DeliverDownstream(FilterGraph* graph, const MediaSample& sample);

/// Gives `node` one instance, or two for a mono plug-in in a stereo chain
/// (the second takes the first's state). False when one cannot be made.
bool MakeNodeInstances(FilterGraph* graph, PInNode* node, int count);

} // namespace vistrel
