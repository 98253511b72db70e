#pragma once
// The effects that remember earlier frames: the echo, which leaves a
// coloured trail behind moving pictures (a history per object), and the
// difference colouring, which paints change from the "Palette" colour table
// (one history for all objects). Each history is dropped when the frame
// size changes; buffers grow once and are kept, so a running slideshow
// allocates nothing per frame.
//
// Thread: the renderer's and the restoration preview thread's, under the
// effect lock.

#include "imaging/PackedDIB.h"

namespace vistrel {

struct PlayListEntry;

/// "Echo" (switch 59): mixes the current picture over the previous result by
/// (s + 32767) / 65536 x 0.9, 0.7, 0.2 for blue, green and red, with s =
/// (parameter + 32768) / 2, where the current pixel is not black; the first
/// frame of an object shows the picture unchanged.
void EchoEffect(PackedDIB* layer, PlayListEntry* object);

/// Difference colouring (switch 64): every pixel takes a colour of row L +
/// 60 of the global palette table by how much it changed since the previous
/// frame (L = (parameter + 32768) / 800 + 100), accumulated for L < 160.
/// Nothing without a loaded palette table.
void DifferenceColouring(PackedDIB* layer, PlayListEntry* object);

/// Drops every echo and difference history (the program's end; tests).
void ResetFrameHistories();

} // namespace vistrel
