#pragma once
// The sound-only media writer: converts the 16-bit PCM the render loop
// delivers into the chosen wave format (any encoder of WaveCodecs) and
// writes a RIFF WAVE file: "fmt " with the target format and its codec
// data, "fact" with the number of sample frames written (also for PCM),
// "data". The file is written beside its target under a temporary name and
// renamed over it when closed.
// Thread: the render loop's (the user-interface thread).

#include "media/interfaces/ExportInterfaces.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

struct AVCodecContext;
struct SwrContext;
struct AVAudioFifo;

namespace vistrel {

class CACMExport : public VideoExport {
public:
    CACMExport() = default;

    /// Silent with a context: the context is the target WAVEFORMATEX (its
    /// codec data, up to 256 bytes, copied), the codec chosen in the dialog
    /// is forgotten; 0. Not silent: the codec dialog (ACMCodecDlg.h); the
    /// settings blob, when given, receives its description text (cut to the
    /// blob's size, with its terminator); 1 when afterwards no codec is
    /// chosen (cancelled and none before), else 0. Silent without a
    /// context: E_FAIL.
    win::HRESULT Configure(void* context, int32_t contextSize, int32_t silent, int32_t writerFlags,
                           ExportSettingsBlob* settings) override;
    /// The PCM format the render loop delivers; 0.
    win::HRESULT SetAudioFormat(const WAVEFORMATEX* format, int32_t reserved) override;
    win::HRESULT GetFormats(ExportVideoInfo* info, void* audioFormat, ExportSettingsBlob* settings) override;
    /// E_FAIL when no encoder fits the target or the file cannot be made.
    win::HRESULT Open(const char* fileName, const win::BITMAPINFOHEADER* frameFormat, int64_t samplesPerFrame,
                      const WAVEFORMATEX* audioFormat, int32_t pass) override;
    win::HRESULT Close() override;
    win::HRESULT WriteVideoFrame(int32_t, int64_t, const PackedDIB*, int32_t*) override { return win::S_OK; }
    /// Time format 4 only (else E_FAIL); `bytesWritten` = samples x source
    /// block size. Without an open file: 0, nothing written.
    win::HRESULT WriteAudio(int32_t timeFormat, int64_t samplePosition, const int16_t* samples,
                            int32_t sampleCount, int32_t* bytesWritten) override;
    win::HRESULT Reserved10(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override { return win::S_OK; }
    /// Showing the file is left to the desktop layer; nothing here.
    win::HRESULT ShowResult() override { return win::E_NOTIMPL; }

    /// The codec dialog's choice: `format` becomes the target format (no
    /// codec data) and the codec counts as chosen.
    void ChooseFormat(const WAVEFORMATEX& format);
    bool CodecChosen() const { return m_codecChosen; }

    const std::string& FileName() const { return m_fileName; }
    const WAVEFORMATEX& TargetFormat() const { return m_target; }

protected:
    ~CACMExport() override;

private:
    bool WriteHeader();
    bool EncodeFrames(bool flush);
    bool Drain(bool flush);
    void FreeCodec();

    std::FILE* m_file = nullptr;
    std::string m_fileName;
    std::filesystem::path m_temporaryName;
    WAVEFORMATEX m_source;
    WAVEFORMATEX m_target;
    std::vector<uint8_t> m_targetExtra; ///< codec data after the 18 bytes
    bool m_targetSet = false;
    bool m_codecChosen = false;
    AVCodecContext* m_encoder = nullptr;
    SwrContext* m_resampler = nullptr;
    AVAudioFifo* m_fifo = nullptr;
    int32_t m_frameSize = 0;
    uint64_t m_dataStart = 0;
    uint64_t m_factAt = 0;
    uint64_t m_sampleCount = 0; ///< sample frames of the target format
    bool m_failed = false;
};

/// A new compressed wave writer with one reference.
CACMExport* CreateACMExporter();
/// Copies the name of the file last opened (E_FAIL for a null buffer).
win::HRESULT GetACMExportFileName(CACMExport* exporter, std::string* name);

} // namespace vistrel
