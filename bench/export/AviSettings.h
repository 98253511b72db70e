#pragma once
// The AVI export's settings as the export benchmarks hand them to the
// program: a blob on the heap, as the export's settings callback returns it.

#include "media/interfaces/ExportInterfaces.h"
#include "media/writers/VideoExportSettings.h"

#include <cstdint>

namespace vistrel::bench {

// Settings for `width` x `height` at `fps` frames a second, quality 75.
inline ExportSettingsBlob* AviSettingsBlob(int width, int height, double fps)
{
    VideoExportSettings s;
    s.width = width;
    s.height = height;
    s.framesPerSecond = fps;
    s.quality = 75;
    auto* blob = new ExportSettingsBlob;
    blob->data = new uint8_t[kVideoExportSettingsBytes];
    blob->size = kVideoExportSettingsBytes;
    EncodeVideoExportSettings(s, static_cast<uint8_t*>(blob->data));
    return blob;
}

} // namespace vistrel::bench
