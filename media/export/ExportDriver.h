#pragma once
// The export driver behind the export commands: it creates and configures
// the command's writer, chooses the output file, allocates the frame
// buffers, fills the job and runs one or two passes of the render loop,
// then restores what it changed.
//
// Thread: the user-interface thread.

#include "media/interfaces/ExportInterfaces.h"

#include <cstdint>

namespace vistrel {

struct ProjektInfo;

/// Creates a new writer with one reference, or null.
using ExportWriterFactory = IOVVideoExport* (*)();
/// Creates a heap settings blob (its data on the heap too), freed by the
/// driver with delete and delete[].
using ExportSettingsFactory = ExportSettingsBlob* (*)();

/// Exports the slideshow `project` through the writer `factory` makes.
/// `fixedName`, when given, is the output path (a writable buffer of at
/// least 260 bytes): it gets the extension; when such a file exists the
/// buffer afterwards reads "Exists!" and the file is overwritten.
/// Otherwise the save dialog asks (title 323, filter `filterId`).
/// 0 after an export (also when the loop stopped early), 1 when the user
/// cancelled the file dialog or the writer asked to stop, the nonzero result
/// of the writer's Configure, or E_FAIL.
win::HRESULT ExportSlideshow(ProjektInfo* project, ExportWriterFactory factory, int32_t filterId,
    const char* extension, const char* audioExtension, int32_t silent, int32_t writerFlags,
    ExportVideoInfo* infoOut, ExportSettingsFactory settingsFactory, char* fixedName, int32_t marker,
    int32_t reserved, IOVUserInterfaceCallback* callback);

/// The bitmap-series export command (33791): the bitmap-series writer,
/// filter 185, ".bmp", marker 1, progress in `callback` (null: the status
/// bar).
win::HRESULT ExportBitmapSeries(ProjektInfo* project, IOVUserInterfaceCallback* callback);

} // namespace vistrel
