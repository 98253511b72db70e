#pragma once
// The media writer of the own video format ".ovv": each frame is coded as a
// JPEG stream into the frame list, repeats of a frame take an empty slot of
// the frame table, and closing writes the frame table and the final header.
//
// The file is written beside its target under a temporary name and renamed
// over it when closed. When a frame cannot be written (a full disk), closing
// gives up trailing frames until the frame table fits in their place and
// cuts the file after the table, so that what was written still plays.
//
// The sound of an export goes to a wave file beside the video, named like
// it with ".WAV", through the compressed wave writer (16-bit PCM unless
// another format was chosen); a PCM sound file gets an HD project file
// ".HDP" that names the video, so that it opens as the video's soundtrack.
// Thread: the render loop's (the user-interface thread).

#include "media/interfaces/ExportInterfaces.h"
#include "media/ovv/JpegFrameCoding.h"
#include "media/ovv/OvvChunks.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace vistrel {

class CACMExport;

/// Open's answer when the file cannot be made (E_ACCESSDENIED).
constexpr win::HRESULT kAccessDenied = win::HRESULT(0x80070005u);

class CJpegVideoExport : public VideoExport {
public:
    /// `headerFlags` go into every file's header (0: whole frames, unmasked).
    explicit CJpegVideoExport(uint32_t headerFlags = 0);

    /// Silent with a 72-byte settings blob (a header record as GetFormats
    /// gives it): the blob's header is taken. Otherwise the own-format
    /// settings dialog for the project `context` sets size, rate, quality,
    /// frame mode and whether sound is written; cancelling it gives E_FAIL.
    /// E_FAIL too when already configured.
    win::HRESULT Configure(void* context, int32_t contextSize, int32_t silent, int32_t writerFlags,
                           ExportSettingsBlob* settings) override;
    win::HRESULT SetAudioFormat(const WAVEFORMATEX* format, int32_t reserved) override;
    win::HRESULT GetFormats(ExportVideoInfo* info, void* audioFormat, ExportSettingsBlob* settings) override;
    /// E_FAIL when open, OLE_E_ADVF when not configured, kAccessDenied when
    /// the file cannot be made, E_FAIL when its first chunks cannot be written.
    win::HRESULT Open(const char* fileName, const win::BITMAPINFOHEADER* frameFormat, int64_t samplesPerFrame,
                      const WAVEFORMATEX* audioFormat, int32_t pass) override;
    /// E_FAIL when not open or when a closing step failed (the target is then
    /// left as it was).
    win::HRESULT Close() override;
    /// Time formats: 4 frame numbers, 2 milliseconds, 1 and 3 scaled by the
    /// frame duration; any other counts every frame as the next one. A gap of
    /// d frames since the last stored one adds d - 1 repeat slots (not after
    /// a frame stored at time 0). `bytesWritten` gets the JPEG length + 8.
    win::HRESULT WriteVideoFrame(int32_t timeFormat, int64_t frameTime, const PackedDIB* frame,
                                 int32_t* bytesWritten) override;
    win::HRESULT WriteAudio(int32_t timeFormat, int64_t samplePosition, const int16_t* samples,
                            int32_t sampleCount, int32_t* bytesWritten) override;
    win::HRESULT Reserved10(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override { return win::E_NOTIMPL; }
    /// Nothing is shown after an export to this format: E_NOTIMPL.
    win::HRESULT ShowResult() override { return win::E_NOTIMPL; }

    /// The header as it stands (for tests and the settings blob).
    const OvvHeader& Header() const { return m_header; }

protected:
    ~CJpegVideoExport() override;

    virtual win::HRESULT WriteHeaderChunks();
    virtual win::HRESULT RewriteHeader();
    virtual std::string_view FrameTableChunkId() const;
    virtual win::HRESULT WriteFrameTable();
    /// Codes and writes one frame chunk; its JPEG length, 0 on failure.
    virtual uint32_t WriteFrameData(const uint8_t* frameHeader, const uint8_t* framePixels);
    virtual void CloseFiles();

private:
    void DropSlotsForFrameTable();
    void WriteSoundtrackProjekt(const std::string& wave) const;

    enum : uint32_t { kConfigured = 1, kOpen = 2, kConfiguredToo = 8 };
    uint32_t m_stateFlags = 0;
    int m_file = -1;
    std::filesystem::path m_fileName;
    std::filesystem::path m_temporaryName;
    OvvHeader m_header;
    int32_t m_frameMode = 0;
    uint64_t m_slotCount = 0;
    int64_t m_lastFrameTime = 0;
    double m_frameDuration = 40.0;
    uint64_t m_totalBytes = 0;
    uint32_t m_largestFrame = 0;
    uint32_t m_smallestFrame = 0xFFFFFFFF;
    uint64_t m_currentOffset = 0;
    std::mutex m_offsetsLock; ///< held for every change of m_offsets and while the table is written
    std::vector<uint64_t> m_offsets;
    OvvChunk m_topList;
    OvvChunk m_frameList;
    JpegCodecState m_codec;
    bool m_writeFailed = false;
    CACMExport* m_audio = nullptr; ///< the wave writer of the sound, one reference
    uint32_t m_headerFlags = 0;
    bool m_noAudio = false;
};

/// A new own-format writer with one reference (header flags 0).
IOVVideoExport* CreateJpegVideoExporter();

} // namespace vistrel
