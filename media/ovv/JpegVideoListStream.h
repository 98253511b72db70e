#pragma once
// A list of own-format pieces played end to end as one stream: the reader of
// a pre-rendered show. Piece i covers [C(i-1), C(i)) of the joined time,
// where C(i) = C(i-1) + (end - start) of the piece, truncated to whole
// milliseconds; the last piece also takes the joined end itself.
//
// Thread: the user-interface thread; frame requests hold the .ovv read lock.

#include "media/ovv/JpegVideoStream.h"

#include <vector>

namespace vistrel {

/// {B5E45E4E-FFFA-4BB0-B99F-FCE2964D9806}
constexpr win::GUID kOvvListImportModuleId
    = { 0xB5E45E4E, 0xFFFA, 0x4BB0, { 0xB9, 0x9F, 0xFC, 0xE2, 0x96, 0x4D, 0x98, 0x06 } };

class CJpegVideoListStream : public VideoStream {
public:
    CJpegVideoListStream() = default;

    win::HRESULT Probe(const char*, win::DWORD* output, win::DWORD* fileTypeId) override;
    /// `fileName` carries the VideoExportList to play (not counted; it
    /// outlives the reader). A reader per video piece, opened on its file.
    win::HRESULT Open(const char* fileName, win::GUID outputFormat, win::DWORD flags) override;
    win::HRESULT Close() override { return win::S_OK; }
    /// The first piece's information; E_FAIL without pieces.
    win::HRESULT GetInfo(VideoStreamInfo* info) override;
    /// The first Start starts every piece; the last piece's answer decides,
    /// and a failure releases every piece reader (E_FAIL).
    win::HRESULT Start(win::DWORD reserved, win::DWORD startTimeMs, win::DWORD reserved2) override;
    win::HRESULT Stop() override;
    /// The frame of the piece at `*time`; `*time` becomes the joined time of
    /// the frame the piece reader gave.
    win::HRESULT GetFrame(win::DWORD timeFormat, int64_t* time, int64_t* duration, PackedDIB** frame,
                          win::DWORD reserved, win::DWORD flags) override;
    win::HRESULT ExtractAudio(const char*, win::DWORD, WorkSimpleCallback*, win::DWORD) override { return win::E_FAIL; }
    win::HRESULT GetTimeRange(win::DWORD which, win::DWORD timeFormat, int64_t* result) override;
    win::HRESULT GetPlugInInfo(ImportPlugInInfo* info) override;

protected:
    ~CJpegVideoListStream() override;

private:
    struct Piece {
        CJpegVideoStream* reader = nullptr; ///< null when the piece could not be fetched
        double start = 0.0;
        double end = 0.0;
        int64_t joinedStart = 0; ///< C(i - 1)
        int64_t joinedEnd = 0;   ///< C(i)
    };
    void ReleaseReaders();

    VideoExportList* m_list = nullptr;
    std::vector<Piece> m_pieces;
    std::atomic<int32_t> m_startCount { 0 };
};

} // namespace vistrel
