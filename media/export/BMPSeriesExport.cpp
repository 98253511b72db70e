/*
 * Writes each frame it is handed to a numbered bitmap file and ignores sound. Configure takes the
 * frame settings from a registered dialog, GetFormats passes them on, and Open only remembers the
 * base name without creating a file. WriteVideoFrame then builds each name from that base and the
 * running counter.
 */
#include "media/export/BMPSeriesExport.h"

#include "engine/core/Paths.h"
#include "platform/ByteOrder.h"

#include <cinttypes>
#include <cstdio>
#include <new>

namespace vistrel {

namespace {
    // Shared by all writers of this kind; null until a dialog is registered.
    BitmapSeriesSettingsDialog s_settingsDialog = nullptr;
}

void RegisterBitmapSeriesSettingsDialog(BitmapSeriesSettingsDialog dialog) { s_settingsDialog = dialog; }

win::HRESULT CBMPSeriesExport::Configure(void* context, int32_t, int32_t, int32_t, ExportSettingsBlob*)
{
    // The dialog fills a local copy, so cancelling leaves the earlier settings in `m_info` as they
    // were.
    ExportVideoInfo info;
    if (!s_settingsDialog || !s_settingsDialog(static_cast<ProjektInfo*>(context), &info))
        return kConfigureCancelled;
    m_info = info;
    return win::S_OK;
}

win::HRESULT CBMPSeriesExport::SetAudioFormat(const WAVEFORMATEX*, int32_t) { return win::S_OK; }

win::HRESULT CBMPSeriesExport::GetFormats(ExportVideoInfo* info, void*, ExportSettingsBlob*)
{
    if (info)
        *info = m_info;
    return win::S_OK;
}

win::HRESULT CBMPSeriesExport::Open(const char* fileName, const win::BITMAPINFOHEADER*, int64_t,
    const WAVEFORMATEX*, int32_t)
{
    if (!fileName)
        return win::E_POINTER;
    m_baseName = fileName;
    return win::S_OK;
}

win::HRESULT CBMPSeriesExport::Close() { return win::S_OK; }

win::HRESULT CBMPSeriesExport::WriteVideoFrame(int32_t, int64_t, const PackedDIB* frame, int32_t* bytesWritten)
{
    if (!frame)
        return win::E_POINTER;
    // A frame that cannot be written is not reported: the series goes on.
    WriteBmpFile(BitmapSeriesFrameName(m_baseName, m_frameCounter).c_str(), frame);
    if (bytesWritten)
        *bytesWritten = 0;
    // Counts on even after a failed write, so the numbers keep matching the frames: if frame 3
    // fails, 00003 is missing and the next file is 00004.
    ++m_frameCounter;
    return win::S_OK;
}

win::HRESULT CBMPSeriesExport::WriteAudio(int32_t, int64_t, const int16_t*, int32_t, int32_t* bytesWritten)
{
    if (bytesWritten)
        *bytesWritten = 0;
    return win::S_OK;
}

win::HRESULT CBMPSeriesExport::Reserved10(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)
{
    return win::E_NOTIMPL;
}

win::HRESULT CBMPSeriesExport::ShowResult() { return win::S_OK; }

// The nothrow form yields null when memory runs out, which the export driver checks for.
IOVVideoExport* CreateBitmapSeriesExporter() { return new (std::nothrow) CBMPSeriesExport; }

std::string BitmapSeriesFrameName(const std::string& baseName, uint64_t counter)
{
    PathParts parts = SplitPath(baseName);
    char digits[32];
    // Five digits are a minimum: 7 becomes 00007, while 123456 keeps all six. The largest 64-bit
    // counter has 20 digits and fits the buffer.
    std::snprintf(digits, sizeof digits, "%05" PRIu64, counter);
    parts.name += digits;
    return MakePath(parts);
}

bool WriteBmpFile(const char* path, const PackedDIB* frame)
{
    if (!path || !frame)
        return false;
    std::FILE* file = std::fopen(path, "w+b");
    if (!file)
        return false;
    uint32_t const imageSize = DIBSizeImage(frame);
    uint8_t header[14] = { 'B', 'M' };
    // 54 is the 14-byte file header plus the 40-byte picture header. A 640 x 480 picture of 24
    // bits has 921600 bytes of pixels, so 921654 is stored.
    StoreLe32(header + 2, imageSize + 54);
    StoreLe32(header + 10, 54);
    bool ok = std::fwrite(header, 1, sizeof header, file) == sizeof header;
    // One write covers both parts, as the pixel rows lie directly behind the 40-byte header in
    // memory.
    ok = ok && std::fwrite(frame, 1, size_t(imageSize) + 40, file) == size_t(imageSize) + 40;
    // fclose stands first so that the file is closed even when a write has failed.
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

} // namespace vistrel
