#pragma once
// The reader of one own-format video file ".ovv": frames by millisecond time
// through the frame table, decoded from their JPEG streams.
//
// The file is trusted no further than it proves itself: before frames are
// read, the frame table must fit its chunk, its entries must never decrease
// and lie inside the file, no slot may be longer than the largest frame plus
// its 16-byte chunk header, and a frame chunk's own size must fit its slot.
// A file that fails is refused (Start answers E_FAIL) or its frame fails.
//
// Thread: the user-interface thread; every frame request holds the
// process-wide .ovv read lock (re-entrant).

#include "media/interfaces/VideoStream.h"
#include "media/ovv/JpegFrameCoding.h"
#include "media/ovv/OvvChunks.h"
#include "media/readers/VideoConversion.h"

#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace vistrel {

/// The process-wide lock around every own-format frame request.
std::recursive_mutex& OvvReadLock();

/// {4D50CF6F-1664-46D9-B3AB-DC3267F3A024}
constexpr win::GUID kOvvImportModuleId
    = { 0x4D50CF6F, 0x1664, 0x46D9, { 0xB3, 0xAB, 0xDC, 0x32, 0x67, 0xF3, 0xA0, 0x24 } };

/// Open flag: the second field is shown first in field mode.
constexpr win::DWORD kOpenSecondFieldFirst = 0x400;

class CJpegVideoStream : public VideoStream, protected CVideoConversion {
public:
    CJpegVideoStream() = default;

    /// 0 when the named file's headers parse, else E_FAIL.
    win::HRESULT Probe(const char* fileName, win::DWORD* output, win::DWORD* fileTypeId) override;
    /// Keeps the name and flags (0x10: field mode); the file is opened on
    /// first need. E_FAIL when opened before under another name.
    win::HRESULT Open(const char* fileName, win::GUID outputFormat, win::DWORD flags) override;
    win::HRESULT Close() override { return win::S_OK; }
    win::HRESULT GetInfo(VideoStreamInfo* info) override;
    /// The first Start reads the frame table and prepares the buffers;
    /// E_FAIL (everything released) when the file has none or fails the
    /// checks above. Nested starts only count.
    win::HRESULT Start(win::DWORD reserved, win::DWORD startTimeMs, win::DWORD reserved2) override;
    /// The last Stop releases everything.
    win::HRESULT Stop() override;
    win::HRESULT GetFrame(win::DWORD timeFormat, int64_t* time, int64_t* duration, PackedDIB** frame,
                          win::DWORD reserved, win::DWORD flags) override;
    /// The sound of an own-format file is its wave file: E_FAIL.
    win::HRESULT ExtractAudio(const char*, win::DWORD, WorkSimpleCallback*, win::DWORD) override { return win::E_FAIL; }
    win::HRESULT GetTimeRange(win::DWORD which, win::DWORD timeFormat, int64_t* result) override;
    win::HRESULT GetPlugInInfo(ImportPlugInInfo* info) override;

    /// The frame count and header once parsed (tests).
    const OvvHeader& Header() const { return m_header; }

protected:
    ~CJpegVideoStream() override;

    virtual bool OpenFile();
    virtual void CloseFile();
    virtual bool ParseHeaders();
    virtual bool IsFrameTableChunk(const OvvChunk& chunk) const;
    virtual bool ReadFrameTable();
    virtual void ReleaseAll();

private:
    /// Reads the chunk of slot `slot` (or the nearest earlier non-empty one)
    /// into the frame buffer; its JPEG bytes in `jpeg` and `jpegBytes`.
    bool ReadFrameChunk(uint64_t slot, const uint8_t*& jpeg, uint64_t& jpegBytes);
    /// The end in milliseconds; false when it lies beyond 64 bits.
    bool EndTime(int64_t& out) const;

    bool m_fieldMode = false;
    std::string m_fileName;
    int m_file = -1;
    uint64_t m_fileSize = 0;
    bool m_headerParsed = false;
    OvvHeader m_header;
    std::array<uint8_t, kOvvCodecRecordBytes> m_codecRecord {};
    std::array<uint8_t, kOvvProducerRecordBytes> m_producerRecord {};
    std::array<uint8_t, kOvvMaskingRecordBytes> m_maskingRecord {};
    bool m_hasMasking = false;
    std::vector<uint64_t> m_frameTable;
    JpegCodecState m_codec;
    std::vector<uint8_t> m_frameBuffer;
    std::atomic<int32_t> m_startCount { 0 };
    std::atomic<int32_t> m_openCount { 0 };
    win::DWORD m_openFlags = 0;
    int64_t m_lastChunkRead = -1;
};

} // namespace vistrel
