#pragma once
// The movie reader, registry module "Internal Quicktime Import": any file the
// media libraries open as a movie (".mov", ".qt", ".mp4", ".m4v", Matroska
// ".mkv" and WebM, raw DV, MPEG program and transport streams and
// elementary MPEG video ...). The picture at a time is the frame
// the movie shows at that time (the last one that started, also where the
// frames are not evenly spaced), as it is shown: widened or narrowed by its
// pixel aspect and turned upright by its display matrix; the movie box has
// that size. Its length is the container's. The caller's time is never
// changed and no duration is written.

#include "media/decoding/MediaDecoder.h"
#include "media/interfaces/VideoStream.h"

#include <string>

namespace vistrel {

/// {9959C85D-67A9-4290-BFFD-57B4A7CD9F0B}
constexpr win::GUID kQuickTimeImportModuleId
    = { 0x9959C85D, 0x67A9, 0x4290, { 0xBF, 0xFD, 0x57, 0xB4, 0xA7, 0xCD, 0x9F, 0x0B } };

/// The extensions the movie reader's registry module names.
constexpr const char* kMovieExtensions = "MOV|QT|DV|RAW|MP4|M4V|MKV|WEBM|MPG|MPEG|M1V|M2V|VOB|TS";

/// Movies are read by the media libraries linked into the program, so the
/// movie layer is always available: 1.
int32_t IsQuickTimeAvailable();

class CQuickTimeMovie final : public VideoStream {
public:
    /// 0 when the file opens as a movie; E_FAIL otherwise, and for an
    /// ".mpg" or ".mpeg" file without pictures, which is sound for the
    /// compressed-audio import.
    win::HRESULT Probe(const char* fileName, win::DWORD* output, win::DWORD* fileTypeId) override;
    /// Only MEDIASUBTYPE_RGB24.
    win::HRESULT Open(const char* fileName, win::GUID outputFormat, win::DWORD flags) override;
    win::HRESULT Close() override;
    /// frames per second as a whole number; 0 without a video track.
    win::HRESULT GetInfo(VideoStreamInfo* info) override;
    /// Prepares the frame block and draws the picture at `startTimeMs`;
    /// S_OK at once when started already.
    win::HRESULT Start(win::DWORD, win::DWORD startTimeMs, win::DWORD) override;
    /// Frees the frame block.
    win::HRESULT Stop() override;
    /// The picture at the low 32 bits of the time; past the end the last one.
    win::HRESULT GetFrame(win::DWORD timeFormat, int64_t* time, int64_t* duration, PackedDIB** frame,
                          win::DWORD reserved, win::DWORD flags) override;
    /// Writes the movie's first sound track into the WAVE file `waveName`
    /// (16-bit PCM at the track's rate, mono or stereo), reporting the
    /// fraction done in 16.16 over the range 0 to 0x10000 under the text
    /// "Quicktime Audio Extraction...". E_FAIL without a name or a progress
    /// object, without a sound track, when writing fails or when the progress
    /// object stops it (nothing is written then); S_OK when the file is complete.
    win::HRESULT ExtractAudio(const char* waveName, win::DWORD, WorkSimpleCallback* progress, win::DWORD) override;
    /// End = movie duration x 1000 / time scale, truncated.
    win::HRESULT GetTimeRange(win::DWORD which, win::DWORD timeFormat, int64_t* result) override;
    win::HRESULT GetPlugInInfo(ImportPlugInInfo* info) override;

private:
    ~CQuickTimeMovie() override;
    /// The picture on screen at `us` microseconds, copied into the frame
    /// block.
    PackedDIB* FrameAtUs(int64_t us);
    void FreeFrameBlock();

    std::string m_fileName;
    win::RECT m_movieBox {};
    int64_t m_durationUs = 0;
    bool m_hasVideo = false;
    PackedDIB* m_frameBlock = nullptr;
    int32_t m_frameBlockSize = 0;
    MediaDecoder m_movie;
};

} // namespace vistrel
