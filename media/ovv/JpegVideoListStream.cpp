/*
 * Plays a list of video pieces as one stream by giving each piece its own reader and translating
 * between the joined time and the piece's own time. Open builds the pieces and fixes their bounds,
 * Start and Stop pass on to the readers, and GetFrame picks the piece whose bounds hold the asked
 * time. The piece vector owns one reference per reader. A failed Start empties it, so Open has to
 * run again before another Start can succeed.
 */
#include "media/ovv/JpegVideoListStream.h"

namespace vistrel {

CJpegVideoListStream::~CJpegVideoListStream() { ReleaseReaders(); }

void CJpegVideoListStream::ReleaseReaders()
{
    for (Piece& piece : m_pieces)
        if (piece.reader)
            piece.reader->Release();
    m_pieces.clear();
}

win::HRESULT CJpegVideoListStream::GetPlugInInfo(ImportPlugInInfo* info)
{
    return AnswerPlugInInfo(info, kOvvListImportModuleId, "OVV", "Internal OVV Import");
}

win::HRESULT CJpegVideoListStream::Probe(const char*, win::DWORD* output, win::DWORD* fileTypeId)
{
    ClearProbeOutputs(output, fileTypeId);
    return win::S_OK;
}

win::HRESULT CJpegVideoListStream::Open(const char* fileName, win::GUID, win::DWORD)
{
    // Old readers go first, so a call that then fails on a null list leaves no pieces of an
    // earlier Open behind.
    ReleaseReaders();
    m_list = reinterpret_cast<VideoExportList*>(const_cast<char*>(fileName));
    if (!m_list)
        return win::E_POINTER;
    int32_t count = 0;
    // A list that cannot be counted is taken as empty: Open still succeeds, but GetInfo and Start
    // then answer E_FAIL.
    if (m_list->GetListCount(1, &count) != win::S_OK)
        count = 0;
    int64_t joined = 0;
    for (int32_t i = 0; i < count; ++i) {
        ExportListItem item;
        Piece piece;
        piece.joinedStart = joined;
        if (m_list->GetListItem(1, i, &item) == win::S_OK) {
            item.fileName[sizeof item.fileName - 1] = 0;
            piece.start = item.start;
            piece.end = item.end;
            // Truncation happens at every piece: lengths of 1000.6 and 500.6 ms give joined ends
            // of 1000 and 1500, not 1501.
            joined = int64_t(double(joined) + (item.end - item.start));
            piece.reader = new CJpegVideoStream();
            piece.reader->AddRef();
            // The reader only notes the name here; a missing file shows up when Start or GetInfo
            // makes it open the file.
            piece.reader->Open(item.fileName, MEDIASUBTYPE_RGB24, 0);
        }
        piece.joinedEnd = joined;
        m_pieces.push_back(piece);
    }
    m_state |= kOpen;
    return win::S_OK;
}

win::HRESULT CJpegVideoListStream::GetInfo(VideoStreamInfo* info)
{
    for (Piece& piece : m_pieces)
        if (piece.reader)
            return piece.reader->GetInfo(info);
    return win::E_FAIL;
}

win::HRESULT CJpegVideoListStream::Start(win::DWORD reserved, win::DWORD startTimeMs, win::DWORD reserved2)
{
    if (m_startCount.fetch_add(1) > 0)
        return win::S_OK;
    win::HRESULT last = win::E_FAIL;
    for (Piece& piece : m_pieces)
        if (piece.reader)
            last = piece.reader->Start(reserved, startTimeMs, reserved2);
    if (last != win::S_OK) {
        --m_startCount;
        // Readers whose own Start failed have their count back at 0 and ignore Stop, so all can be
        // stopped alike.
        for (Piece& piece : m_pieces)
            if (piece.reader)
                piece.reader->Stop();
        ReleaseReaders();
        return win::E_FAIL;
    }
    m_state |= kStarted;
    return win::S_OK;
}

win::HRESULT CJpegVideoListStream::Stop()
{
    if (m_startCount.load() <= 0)
        return win::S_OK;
    if (m_startCount.fetch_sub(1) == 1) {
        for (Piece& piece : m_pieces)
            if (piece.reader)
                piece.reader->Stop();
        m_state &= ~uint32_t(kStarted);
    }
    return win::S_OK;
}

win::HRESULT CJpegVideoListStream::GetTimeRange(win::DWORD which, win::DWORD timeFormat, int64_t* result)
{
    if (!result)
        return win::E_POINTER;
    if (timeFormat != kTimeFormatMs)
        return kTimeFormatNotSupported;
    if (which == kRangeStart) {
        *result = 0;
        return win::S_OK;
    }
    if (which == kRangeEnd) {
        *result = m_pieces.empty() ? 0 : m_pieces.back().joinedEnd;
        return win::S_OK;
    }
    return win::E_FAIL;
}

win::HRESULT CJpegVideoListStream::GetFrame(win::DWORD timeFormat, int64_t* time, int64_t* duration,
                                            PackedDIB** frame, win::DWORD reserved, win::DWORD flags)
{
    if (timeFormat != kTimeFormatMs)
        return kTimeFormatNotSupported;
    if (!time || !frame)
        return win::E_POINTER;
    // GetFrame of the piece reader takes this lock again, which works only because it is
    // recursive.
    std::lock_guard lock(OvvReadLock());
    for (size_t i = 0; i < m_pieces.size(); ++i) {
        const Piece& piece = m_pieces[i];
        bool const last = i + 1 == m_pieces.size();
        if (!(piece.joinedStart <= *time && (*time < piece.joinedEnd || (last && *time == piece.joinedEnd))))
            continue;
        if (!piece.reader)
            return win::E_FAIL;
        // With joinedStart 1000 and start 200, time 1300 asks the piece for 500 and maps back to
        // 1300. A fractional start can cost a millisecond: with 200.5 the piece is again asked for
        // 500, but the answer is 1299.
        int64_t inner = int64_t(double(*time - piece.joinedStart) + piece.start);
        win::HRESULT const result = piece.reader->GetFrame(timeFormat, &inner, duration, frame, reserved, flags);
        *time = int64_t(double(inner + piece.joinedStart) - piece.start);
        return result;
    }
    return win::E_FAIL;
}

} // namespace vistrel
