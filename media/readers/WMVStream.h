#pragma once
// The Windows Media reader, registry module "Internal Windows Media Import"
// (".wmv", ".asf"). It reaches a requested time either by decoding forward
// or by seeking, whichever has been cheaper so far: it keeps running
// averages of both costs and decodes forward over up to
// truncate(seek cost / step cost) + 1 frame steps before it seeks. Asking the
// same time twice hands out the same picture without decoding. The caller's
// time is never changed and no duration is written.

#include "media/decoding/MediaDecoder.h"
#include "media/interfaces/VideoStream.h"

namespace vistrel {

/// {1D3A1675-D76A-4C62-A7F3-A207CCDBFBAB}
constexpr win::GUID kWindowsMediaImportModuleId
    = { 0x1D3A1675, 0xD76A, 0x4C62, { 0xA7, 0xF3, 0xA2, 0x07, 0xCC, 0xDB, 0xFB, 0xAB } };

/// The file's stated duration in 100 ns units. E_POINTER for null
/// arguments; E_FAIL when the file does not open or states none.
win::HRESULT GetFileDuration(const char* fileName, int64_t* duration);

class CWMVStream final : public VideoStream {
public:
    CWMVStream();

    /// Always 0: the extension list decides.
    win::HRESULT Probe(const char* fileName, win::DWORD* output, win::DWORD* fileTypeId) override;
    /// Only MEDIASUBTYPE_RGB24. A file with sound only opens without a
    /// frame block.
    win::HRESULT Open(const char* fileName, win::GUID outputFormat, win::DWORD flags) override;
    win::HRESULT Close() override;
    /// frames per second as a whole number.
    win::HRESULT GetInfo(VideoStreamInfo* info) override;
    win::HRESULT Start(win::DWORD, win::DWORD, win::DWORD) override;
    win::HRESULT Stop() override;
    win::HRESULT GetFrame(win::DWORD timeFormat, int64_t* time, int64_t* duration, PackedDIB** frame,
                          win::DWORD reserved, win::DWORD flags) override;
    /// Shows the progress steps and answers S_OK; writes nothing.
    win::HRESULT ExtractAudio(const char* waveName, win::DWORD, WorkSimpleCallback* progress, win::DWORD) override;
    /// Start 0; end the duration the media libraries state, which leaves
    /// the preroll out.
    win::HRESULT GetTimeRange(win::DWORD which, win::DWORD timeFormat, int64_t* result) override;
    win::HRESULT GetPlugInInfo(ImportPlugInInfo* info) override;

    /// Cost notes, for tests: frames stepped forward and seeks done.
    int32_t FramesStepped() const { return m_framesStepped; }
    int32_t SeekCount() const { return m_seeks; }

private:
    ~CWMVStream() override;

    int64_t m_requestedTime = 0; ///< 100 ns
    int64_t m_lastDeliveredTime = 0; ///< 100 ns
    int64_t m_duration = 0; ///< 100 ns
    win::RECT m_frameRect { 0, 0, 320, 240 };
    int32_t m_framesPerSecond = 24;
    PackedDIB* m_frameBlock = nullptr;
    int32_t m_frameBlockSize = 0;
    int64_t m_frameStep = 333333;
    double m_seekCost = 0.0;
    int32_t m_seeks = 0;
    double m_stepCost = 0.0;
    int32_t m_framesStepped = 0;
    bool m_delivered = false;
    MediaDecoder m_reader;
};

} // namespace vistrel
