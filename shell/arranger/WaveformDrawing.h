#pragma once
// Waveforms of audio objects and wave-project tracks, drawn column by column
// from a track's samples (or from one of its overview levels, which the
// caller picks): a column that covers several samples shows the span from
// their minimum to their maximum, together with the zero line; at a zoom of
// one sample or less per column the samples themselves are drawn, with
// separators between samples and lines at every value step once there is
// room for them.
//
// Samples are read strictly forward through one sample pointer, with the run
// access of the sample store. Overview tracks hold peaks (never negative)
// and are drawn symmetric around the zero line.
//
// Thread: the user-interface thread. Loads sample pages; allocates one read
// buffer per call.

#include "platform/gdi/DeviceContext.h"
#include "platform/win/WinTypes.h"
#include "shell/arranger/ViewRegions.h"

#include <cstdint>

namespace vistrel {

/// Scale of float samples to the integer value range of the drawing.
constexpr double kFloatSampleScale = 8388607.0;

/// The waveform of `channel` (0 left, 1 right) of `track` in region `view`
/// (its first and last time are sample frames of the track; top and bottom
/// value its value range) in `colour`, with separators and value lines in
/// `secondColour` (-1: none). Nothing for a colour of -1, a view of 2 pixels
/// or less either way, an empty value range, an empty track or a project
/// without length. The drawing stops at the end of the track's data.
void DrawWaveform(gdi::DeviceContext& dc, const ProjektInfo* project, SampleInfo* track, const ViewRegion& view,
    win::COLORREF colour, win::COLORREF secondColour, int channel);
/// DrawWaveform of channel 0.
void DrawWaveformChannels(gdi::DeviceContext& dc, const ProjektInfo* project, SampleInfo* track,
    const ViewRegion& view, win::COLORREF colour, win::COLORREF secondColour);

} // namespace vistrel
