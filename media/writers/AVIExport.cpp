/*
 * Steps an AVI export from configuration to playing the finished file, with the bits of m_state
 * deciding which calls are accepted. Configure and SetAudioFormat may come in either order; the
 * second one marks the writer complete, which locks both until Close. Open passes the compressor
 * held here to the file functions and sets the open bit, without which both write methods refuse.
 * Close clears the open and complete bits but keeps the configuration. ShowResult uses the file
 * name stored by Open.
 */
#include "media/writers/AVIExport.h"

#include "media/readers/VideoConversion.h"
#include "media/writers/AviExportDlg.h"
#include "media/writers/AviFileWriter.h"
#include "media/writers/VideoExportSettings.h"
#include "platform/win/Registry.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstring>

namespace vistrel {

CAVIExport::~CAVIExport()
{
    // The file is closed first, because OpenAviVideo was given this compressor and finishing the
    // file may still need it.
    if (m_state & kOpen)
        CloseAvi();
    CloseAviCompressor(m_compressor);
}

win::HRESULT CAVIExport::Configure(void* context, int32_t, int32_t silent, int32_t, ExportSettingsBlob* settings)
{
    if (m_state & kComplete)
        return win::E_FAIL;
    AviCompressor* chosen = nullptr;
    VideoExportSettings restored;
    if (silent && settings && DecodeVideoExportSettings(settings->data, settings->size, restored)) {
        uint8_t current[kVideoExportSettingsBytes];
        uint8_t wanted[kVideoExportSettingsBytes];
        // The current settings have to be encoded before ExportSettings() is overwritten with the
        // restored ones, otherwise the comparison would find them equal every time.
        EncodeVideoExportSettings(ExportSettings(), current);
        EncodeVideoExportSettings(restored, wanted);
        bool const sameAgain = m_closedAfterFile && m_compressor && std::memcmp(current, wanted, sizeof current) == 0;
        ExportSettings() = restored;
        ExportReferenceSize() = ExportMonitorSize();
        if (sameAgain) {
            chosen = m_compressor;
        } else {
            chosen = OpenAviCompressor(kSilentAviCompressor);
            if (chosen)
                chosen->quality = restored.quality * 100;
        }
    }
    // Reached without a silent request, with bytes that do not decode, or when the silent
    // compressor cannot be opened.
    if (!chosen)
        chosen = ShowAviExportSettings(context);
    if (!chosen)
        return kConfigureCancelled;
    // A compressor kept for the next part is the same pointer as m_compressor, and closing it here
    // would leave the writer with a freed handle.
    if (chosen != m_compressor) {
        CloseAviCompressor(m_compressor);
        m_compressor = chosen;
    }
    m_closedAfterFile = false;
    m_refused = false;
    m_info = ExportVideoInfo {};
    FillVideoInfoFromSettings(&m_info, nullptr);
    m_info.descriptor = 32;
    m_info.outputKind = 1;
    m_state |= kConfigured;
    if (m_state & kAudioSet)
        m_state |= kComplete;
    return win::S_OK;
}

win::HRESULT CAVIExport::SetAudioFormat(const WAVEFORMATEX* format, int32_t reserved)
{
    if (reserved != 0 || !format || (m_state & kComplete))
        return win::E_FAIL;
    m_audioFormat = *format;
    m_state |= kAudioSet;
    if (m_state & kConfigured)
        m_state |= kComplete;
    return win::S_OK;
}

win::HRESULT CAVIExport::GetFormats(ExportVideoInfo* info, void* audioFormat, ExportSettingsBlob* settings)
{
    if (!info && !audioFormat && !settings)
        return win::E_FAIL;
    if (info) {
        if (!(m_state & kConfigured))
            return win::OLE_E_ADVF;
        *info = m_info;
    }
    if (audioFormat) {
        if (!(m_state & kAudioSet))
            return win::OLE_E_ADVF;
        std::memcpy(audioFormat, &m_audioFormat, sizeof m_audioFormat);
    }
    if (settings) {
        // A caller asks twice: first with null data to learn the size, then with a buffer, which
        // is filled only at exactly that size.
        if (!settings->data)
            settings->size = kVideoExportSettingsBytes;
        else if (settings->size == kVideoExportSettingsBytes)
            EncodeVideoExportSettings(ExportSettings(), static_cast<uint8_t*>(settings->data));
    }
    return win::S_OK;
}

win::HRESULT CAVIExport::Open(const char* fileName, const win::BITMAPINFOHEADER* frameFormat, int64_t samplesPerFrame,
                              const WAVEFORMATEX* audioFormat, int32_t)
{
    if ((m_state & kOpen) || !fileName || !frameFormat)
        return win::E_FAIL;
    // Both frame formats the export offers are taken alike: a refusal holds
    // for the other one too.
    if (m_refused)
        return win::E_FAIL;
    if (!OpenAviVideo(*frameFormat, fileName, samplesPerFrame, m_compressor)) {
        bool const rgb = frameFormat->biCompression == win::BI_RGB && frameFormat->biBitCount == 24;
        bool const yuy2 = frameFormat->biCompression == kCompressionYuy2 && frameFormat->biBitCount == 16;
        // Only a failure with one of the two offered formats, 24-bit RGB or 16-bit YUY2, blocks
        // further tries; after another format a new attempt is still let through.
        m_refused = rgb || yuy2;
        return win::E_FAIL;
    }
    if (audioFormat
        && !CreateAviAudioStream(*audioFormat, int64_t(audioFormat->nChannels) * audioFormat->nSamplesPerSec
                                                   * samplesPerFrame)) {
        // The video side is already open but kOpen is not yet set, so neither Close nor the
        // destructor would close it later.
        CloseAvi();
        m_refused = true;
        return win::E_FAIL;
    }
    m_state |= kOpen;
    m_fileName = fileName;
    return win::S_OK;
}

win::HRESULT CAVIExport::Close()
{
    if (!(m_state & kOpen))
        return win::OLE_E_ADVF;
    // A fully set state of 15 drops to 12: audio format and configuration survive, so the next
    // Configure alone makes the writer complete again. The bits go before CloseAvi, so the writer
    // counts as closed even if that fails.
    m_state &= ~uint32_t(kOpen | kComplete);
    m_closedAfterFile = true;
    return CloseAvi() ? win::S_OK : win::E_FAIL;
}

win::HRESULT CAVIExport::WriteVideoFrame(int32_t timeFormat, int64_t frameTime, const PackedDIB* frame,
                                         int32_t* bytesWritten)
{
    if (!(m_state & kOpen))
        return win::OLE_E_ADVF;
    int32_t bytes = 0;
    if (timeFormat != static_cast<int32_t>(kTimeFormatFrameOrSample)
        || !WriteAviVideoFrame(frame, frameTime, false, &bytes))
        return win::E_FAIL;
    if (bytesWritten)
        *bytesWritten = bytes;
    return win::S_OK;
}

win::HRESULT CAVIExport::WriteAudio(int32_t, int64_t samplePosition, const int16_t* samples, int32_t sampleCount,
                                    int32_t* bytesWritten)
{
    if (!(m_state & kOpen))
        return win::OLE_E_ADVF;
    int32_t bytes = 0;
    // The channel count comes from the format given to SetAudioFormat, not from the one given to
    // Open.
    if (!WriteAviAudio(samplePosition, sampleCount, samples, &bytes, m_audioFormat.nChannels))
        return win::E_FAIL;
    if (bytesWritten)
        *bytesWritten = bytes;
    return win::S_OK;
}

// Example with file a.avi: player /play /close "%1" first loses the 1, then the percent sign
// becomes a.avi, and last "/close " goes, which leaves player /play "a.avi". The text is built in
// a second string, so a percent sign inside the file name is not replaced again.
std::string BuildPlayCommand(std::string command, const std::string& fileName)
{
    size_t const percent = command.find('%');
    if (percent != std::string::npos) {
        if (percent + 1 < command.size())
            command.erase(percent + 1, 1);
        std::string built;
        for (char c : command) {
            if (c == '%')
                built += fileName;
            else
                built += c;
        }
        command = built;
    }
    size_t const close = command.find("/close");
    if (close != std::string::npos)
        command.erase(close, 7);
    return command;
}

win::HRESULT CAVIExport::ShowResult()
{
    win::HKEY key = nullptr;
    if (win::RegOpenKeyEx(win::HKEY_CLASSES_ROOT, "avifile\\Shell\\Play\\Command", &key) != win::ERROR_SUCCESS)
        return win::S_OK;
    char value[512] = {};
    win::DWORD size = sizeof value;
    win::DWORD type = 0;
    win::LSTATUS const read = win::RegQueryValueEx(key, nullptr, &type, reinterpret_cast<win::BYTE*>(value), &size);
    win::RegCloseKey(key);
    if (read != win::ERROR_SUCCESS)
        return win::S_OK;
    // Registry strings may be stored without a closing null; the zeroed buffer ends shorter
    // values, this line one that fills all 512 bytes.
    value[sizeof value - 1] = 0;
    // Started with an argument list, never through a shell.
    QStringList arguments = QProcess::splitCommand(QString::fromStdString(BuildPlayCommand(value, m_fileName)));
    if (!arguments.isEmpty()) {
        QString const program = arguments.takeFirst();
        QProcess::startDetached(program, arguments);
    }
    return win::S_OK;
}

IOVVideoExport* CreateAviExporter()
{
    return new CAVIExport;
}

} // namespace vistrel
