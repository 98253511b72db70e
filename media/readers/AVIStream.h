#pragma once
// The AVI file reader, registry module "Internal AVI Import": ordinary AVI
// material (at most two streams, one of them video) decoded to 24-bit frames
// by time. DV inside AVI is refused with kProbeDvMaterial so that the DV
// reader takes it. Frame n covers n x 1000 x scale / rate .. (n + 1) x ...
// milliseconds; the caller's time is never changed.
//
// A transition video (a file in the transitions folder) is mapped onto a
// forced rate, TransitionFrameRate at its opening: its frame n is shown
// from n x 1000 / forced rate milliseconds, GetInfo reports the forced rate
// and its time range shrinks or grows by file rate / forced rate.

#include "media/decoding/MediaDecoder.h"
#include "media/interfaces/VideoStream.h"
#include "media/readers/VideoConversion.h"

namespace vistrel {

/// {C1C4EDEA-EFD7-4828-B2C7-A6C7223385EC}
constexpr win::GUID kAviImportModuleId
    = { 0xC1C4EDEA, 0xEFD7, 0x4828, { 0xB2, 0xC7, 0xA6, 0xC7, 0x22, 0x33, 0x85, 0xEC } };

/// True when `header` describes a packed 24-bit picture of its declared
/// size; false for null.
bool IsPacked24BitFrame(const win::BITMAPINFOHEADER* header);

class CAVIStream final : public VideoStream, private CVideoConversion {
public:
    CAVIStream();

    win::HRESULT Probe(const char* fileName, win::DWORD* output, win::DWORD* fileTypeId) override;
    /// Only MEDIASUBTYPE_RGB24; flag 0x10 asks for field mode (480 lines or more).
    win::HRESULT Open(const char* fileName, win::GUID outputFormat, win::DWORD flags) override;
    win::HRESULT Close() override;
    win::HRESULT GetInfo(VideoStreamInfo* info) override;
    win::HRESULT Start(win::DWORD, win::DWORD, win::DWORD) override;
    win::HRESULT Stop() override;
    /// Flag 4: the nearest key frame at or before the time. The duration
    /// output receives 1000 / (rate / scale) in whole numbers.
    win::HRESULT GetFrame(win::DWORD timeFormat, int64_t* time, int64_t* duration, PackedDIB** frame,
                          win::DWORD reserved, win::DWORD flags) override;
    /// Writes nothing: S_OK when the file has an audio stream, else E_FAIL.
    win::HRESULT ExtractAudio(const char*, win::DWORD, WorkSimpleCallback*, win::DWORD) override;
    win::HRESULT GetTimeRange(win::DWORD which, win::DWORD timeFormat, int64_t* result) override;
    win::HRESULT GetPlugInInfo(ImportPlugInInfo* info) override;

private:
    ~CAVIStream() override;

    int32_t m_streamCount = 0;
    int32_t m_videoIndex = 0;
    int32_t m_hasAudio = 0;
    int32_t m_fieldMode = 0;
    uint32_t m_fieldOrder = 0;
    int32_t m_rate = 0; ///< the video stream's rate / scale fraction
    int32_t m_scale = 1;
    double m_frameRate = -1.0;
    double m_forcedRate = -1.0;
    int64_t m_frameCount = 0;
    win::BITMAPINFOHEADER m_pictureFormat {};
    MediaDecoder m_decoder;
};

} // namespace vistrel
