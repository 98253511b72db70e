#pragma once
// What an export asks about the objects of a slideshow before it renders a
// frame: which picture-giving objects are active at a time, whether the
// renderer would change an object's source frame there, and whether the
// object's source is in the very form the writer writes, so that its frames
// can be taken over instead of being composed again.
//
// Thread: the user-interface thread.

#include "media/interfaces/ExportInterfaces.h"

#include <cstdint>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;

/// The objects that give the picture at `time`: on every track the frame
/// renderer draws (muted tracks skipped, only soloed ones while any is
/// soloed), each object with start <= `time` < end whose source is a video,
/// a picture, a title or a visual effect. The last one found, or null;
/// `count` (may be null) receives how many. Wave projects have none.
PlayListEntry* FindVideoObjectsAt(ProjektInfo* project, int32_t time, int32_t* count);

/// 1 when the export must render `object` at `time` (samples) instead of
/// taking its source frame over: a curve moves one of its parameters, the
/// time lies in its fade-in or fade-out, its level is not full, an effect
/// parameter of it or of its track is switched on, its video flag word asks
/// for a key, greyscale or relief, its picture is turned, or it does not
/// play its source at the source's own speed. Else 0; 0 for null.
int32_t ObjectModifiedAt(ProjektInfo* project, PlayListEntry* object, int64_t time);

/// 1 when the frames of `object`'s source can be handed to `writer`
/// unchanged: the source is a video project with an open reader and either
/// both are DV (kind 8) or both the own video format (kind 1024), with the
/// same frame size. Else 0.
int32_t SourceCopyable(ProjektInfo* project, PlayListEntry* object, IOVVideoExport* writer);

/// True, after message 2255, when an object of the slideshow comes from a
/// Windows Media file: its licence forbids converting it into other formats,
/// so no export of the slideshow starts.
bool RefuseWindowsMediaObjects(const ProjektInfo* project);

} // namespace vistrel
