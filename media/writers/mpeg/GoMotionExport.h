#pragma once
// The MPEG writer: the media writer interface over the MPEG encoder
// (MpegEncoder.h) and its parameter store (MpegParams.h). It chooses the
// encoder parameters for the disc format asked for (DVD, SVCD, VCD) and the
// default TV norm, and passes frames and sound to the encoder.
//
// Configure flags: kMpegFlagDvd, kMpegFlagSvcd, kMpegFlagVcd choose a
// preset; kMpegFlagVariant keeps the stored parameters aside while a preset
// is in force; kMpegFlagSettingsDialog asks for the export settings dialog.
// Thread: the user-interface thread. While a file is open, frames of the
// encoder's size are converted to YUY2 as they come in, other frames and
// the sound copied; they are encoded and multiplexed in order on the
// writer's own worker (WriterPipeline.h); a failure shows at the next
// frame or at Close.

#include "imaging/PackedDIB.h"
#include "media/interfaces/ExportInterfaces.h"
#include "media/interfaces/PixelShapedExport.h"
#include "media/writers/mpeg/MpegEncoder.h"
#include "media/writers/mpeg/MpegParams.h"
#include "media/writers/WriterPipeline.h"

#include <memory>
#include <string>
#include <vector>

namespace vistrel {

constexpr int32_t kMpegFlagDvd = 0x400000;
constexpr int32_t kMpegFlagVcd = 0x800000;
constexpr int32_t kMpegFlagSvcd = 0x1000000;
constexpr int32_t kMpegFlagVariant = 0x2000000;
constexpr int32_t kMpegFlagSettingsDialog = 0x8000000;

/// The settings the bit-rate dialog edits (all kbit/s or speed steps).
struct MpegEncoderSettings {
    int32_t flags = 0; ///< the writer flags; kMpegFlagVcd: the bit rate is fixed
    int32_t bitRateMin = 0;
    int32_t bitRateMax = 0;
    int32_t qualityMin = 0;
    int32_t qualityMax = 0;
    int32_t bitRateDefault = 0;
    int32_t qualityDefault = 0;
    int32_t bitRate = 0;
    int32_t quality = 0;
    class GoMotionExport* exporter = nullptr;
};

class GoMotionExport final : public VideoExport, public PixelShapedExport {
public:
    GoMotionExport();

    win::HRESULT Configure(void* context, int32_t contextSize, int32_t silent, int32_t writerFlags,
                           ExportSettingsBlob* settings) override;
    win::HRESULT SetAudioFormat(const WAVEFORMATEX*, int32_t) override { return win::S_OK; }
    win::HRESULT GetFormats(ExportVideoInfo* info, void* audioFormat, ExportSettingsBlob* settings) override;
    win::HRESULT Open(const char* fileName, const win::BITMAPINFOHEADER* frameFormat, int64_t samplesPerFrame,
                      const WAVEFORMATEX* audioFormat, int32_t pass) override;
    win::HRESULT Close() override;
    /// The time format is not examined.
    win::HRESULT WriteVideoFrame(int32_t timeFormat, int64_t frameTime, const PackedDIB* frame,
                                 int32_t* bytesWritten) override;
    win::HRESULT WriteAudio(int32_t timeFormat, int64_t samplePosition, const int16_t* samples, int32_t sampleCount,
                            int32_t* bytesWritten) override;
    win::HRESULT Reserved10(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override { return win::S_OK; }
    win::HRESULT ShowResult() override { return win::S_OK; }
    /// A disc format's frame fills a 4:3 screen; other MPEG films have
    /// square pixels.
    PixelAspect FilmPixelAspect() const override;

    /// The encoder's own parameter page: there is none, so nothing can
    /// change: E_ABORT (E_FAIL without a record).
    win::HRESULT OpenAdvancedSettings(MpegEncoderSettings* settings);

    /// The chapters of the next file written (sample positions at `rate`):
    /// each opens a closed group of pictures on its first frame. Empty for
    /// none; kept until changed.
    void SetChapterStarts(std::vector<int64_t> starts, int32_t rate)
    {
        m_chapterStarts = std::move(starts);
        m_chapterRate = rate;
    }

    int32_t FrameWidth() const { return m_width; }
    int32_t FrameHeight() const { return m_height; }
    const MpegParams& Params() const { return m_params; }

private:
    ~GoMotionExport() override;
    void ChooseFrameSize();
    /// A buffer for one YUY2 frame that nothing holds now.
    std::shared_ptr<std::vector<uint8_t>> FreeConvertedBuffer();
    /// The frame mode of the output (kFrameMode*).
    int32_t FrameMode() const;

    int32_t m_width = 720;
    int32_t m_height = 576;
    ExportVideoInfo m_settingsInfo;
    MpegParams m_params;
    MpegAudioParams m_audioParams;
    MpegParams m_savedParams;
    MpegAudioParams m_savedAudioParams;
    MpegRegistryInfo m_registryInfo;
    std::string m_outputName = "GoMotion.mpg";
    PackedDIB* m_conversionFrame = nullptr;
    MpegEncoderContext* m_context = nullptr;
    bool m_open = false;
    int64_t m_frameCount = 0;
    std::vector<int64_t> m_chapterStarts;
    int32_t m_chapterRate = 0;
    float m_framesPerSecond = 25.0f;
    int64_t m_audioBytesTotal = 0;
    int64_t m_bytesPerFrame = 0;
    MpegStatistics m_statistics;
    // The frames converted to YUY2 ahead of the encoder, while earlier
    // frames are encoded; a buffer is free again once the pipeline's job
    // that encoded it is gone.
    std::vector<std::shared_ptr<std::vector<uint8_t>>> m_converted;
    // Converts and encodes frames and sound on its own thread while a file
    // is open; the encoder context, the conversion frame, the statistics
    // and the sound total are the worker's meanwhile.
    std::unique_ptr<WriterPipeline> m_pipeline;
};

/// A new MPEG writer with one reference, or null.
IOVVideoExport* CreateGoMotionExport();

/// 24-bit bottom-up RGB to top-down YUY2 (BT.601 studio range): per pixel
/// pair Y0 U Y1 V. `width` even.
void Rgb24ToYuy2(const uint8_t* rgb, uint8_t* yuy2, int32_t width, int32_t height);

/// The bit-rate dialog over `settings`: 1 for OK, 0 otherwise (null: 0).
int32_t ShowMPEGEncoderConfig(MpegEncoderSettings* settings);

} // namespace vistrel
