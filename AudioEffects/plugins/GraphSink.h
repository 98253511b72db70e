#pragma once
// The sink of a plug-in graph: takes the processed samples at the end of
// the chain. Realtime samples go back into the caller's buffer (a primer,
// whose end time is 0, only records its length); offline samples are
// written into the tracks (or memory) of the pass's target.
//
// Thread: inside a delivery (GraphSource.h).

#include "platform/win/WinTypes.h"

#include <cstdint>

namespace vistrel {

struct FilterGraph;

/// One media sample as it travels through a graph.
struct MediaSample {
    int16_t* data = nullptr; ///< interleaved 16-bit frames
    int capacity = 0; ///< bytes
    int length = 0; ///< bytes of data
    int64_t start = 0; ///< 100-ns units
    int64_t end = 0;
    bool discontinuity = false;
    bool syncPoint = false;
};

/// Gives the sink the caller's buffer (null: none) of `size` bytes.
void SetSinkBuffer(FilterGraph* graph, int16_t* buffer, int size);

/// The sink's receive: records the length against the expected one
/// (RealtimeCheckState) and writes the sample back. S_OK; a length of 0 or
/// less is accepted and ignored.
win::HRESULT ReceiveSample(FilterGraph* graph, const MediaSample& sample);

} // namespace vistrel
