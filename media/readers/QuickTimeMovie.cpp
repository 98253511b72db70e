/*
 * Reads a movie through the shared decoder and hands out its pictures as 24-bit packed bitmaps.
 * Open must succeed before Start, and Start before GetFrame. Start allocates one frame block, and
 * each later picture is copied into that same block, so a caller's frame pointer holds a picture
 * only until the next GetFrame and dies with Stop or Close. Sound extraction and the time range
 * need only the open state, so they also serve files without pictures.
 */
#include "media/readers/QuickTimeMovie.h"

#include "engine/core/Memory.h"
#include "media/decoding/SoundExtraction.h"
#include "media/readers/FrameHelpers.h"
#include "media/readers/VideoConversion.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

namespace vistrel {

namespace {

    // ".mpg" and ".mpeg" also name MPEG sound files.
    bool IsMpegSoundName(std::string_view name)
    {
        // The last dot decides, and the comparison ignores case: "Song.MPG" gives ".mpg" and
        // matches, while a name without a dot does not. The lambda takes unsigned char because
        // tolower is undefined for negative values, which a plain char can hold in a non-ASCII
        // name.
        size_t const dot = name.rfind('.');
        if (dot == std::string_view::npos)
            return false;
        std::string extension(name.substr(dot));
        std::transform(extension.begin(), extension.end(), extension.begin(),
            [](unsigned char c) { return char(std::tolower(c)); });
        return extension == ".mpg" || extension == ".mpeg";
    }

} // namespace

int32_t IsQuickTimeAvailable() { return 1; }

// Close frees the frame block too, so the block is released even when Stop answers something other
// than S_OK and keeps it.
CQuickTimeMovie::~CQuickTimeMovie()
{
    Stop();
    Close();
}

win::HRESULT CQuickTimeMovie::GetPlugInInfo(ImportPlugInInfo* info)
{
    return AnswerPlugInInfo(info, kQuickTimeImportModuleId, kMovieExtensions, "Internal Quicktime Import");
}

win::HRESULT CQuickTimeMovie::Probe(const char* fileName, win::DWORD* output, win::DWORD* fileTypeId)
{
    // The outputs are cleared before the first test, so a refused file also passes through this
    // step.
    ClearProbeOutputs(output, fileTypeId);
    MediaFileFacts facts;
    if (!fileName || !InspectMediaFile(fileName, true, facts) || facts.streams.empty())
        return win::E_FAIL;
    bool const pictures = std::any_of(facts.streams.begin(), facts.streams.end(),
        [](const MediaStreamFacts& s) { return s.kind == MediaStreamFacts::Kind::Video; });
    if (!pictures && IsMpegSoundName(fileName))
        return win::E_FAIL;
    return win::S_OK;
}

win::HRESULT CQuickTimeMovie::Open(const char* fileName, win::GUID outputFormat, win::DWORD)
{
    // These arguments are checked before Close, so a call refused here leaves an already open
    // movie as it was.
    if (!(outputFormat == MEDIASUBTYPE_RGB24) || !fileName)
        return win::E_FAIL;
    Close();
    MediaFileFacts facts;
    if (!InspectMediaFile(fileName, true, facts) || facts.streams.empty()) {
        Close();
        return win::E_FAIL;
    }
    m_fileName = fileName;
    m_durationUs = facts.durationUs;
    // The movie box is the picture as shown: its pixels' aspect applied and
    // turned upright as its display matrix says.
    DecoderOptions options;
    options.asShown = true;
    // A decoder that finds no pictures does not fail the call: the movie opens with an empty box
    // and the duration from the file facts. With pictures, the decoder's own length replaces that
    // duration.
    m_hasVideo = m_movie.Open(fileName, options);
    m_movieBox = m_hasVideo ? win::RECT { 0, 0, m_movie.Width(), m_movie.Height() } : win::RECT {};
    if (m_hasVideo)
        m_durationUs = m_movie.LengthUs();
    m_state = kOpen;
    return win::S_OK;
}

// The size given back must be the one allocated, so pointer and size are cleared together. A
// second call then does nothing, which lets Stop, Close and a failed Start all use it.
void CQuickTimeMovie::FreeFrameBlock()
{
    if (m_frameBlock)
        MyGlobalFreeMem(m_frameBlock, m_frameBlockSize, kMemReaderFrame);
    m_frameBlock = nullptr;
    m_frameBlockSize = 0;
}

win::HRESULT CQuickTimeMovie::Close()
{
    FreeFrameBlock();
    m_movie.Close();
    // Clears the started flag together with the open one, so no Stop is needed first.
    m_state = 0;
    m_movieBox = win::RECT {};
    m_durationUs = 0;
    m_hasVideo = false;
    m_fileName.clear();
    return win::S_OK;
}

win::HRESULT CQuickTimeMovie::GetInfo(VideoStreamInfo* info)
{
    // The rest of the system expects a whole number of frames per second.
    return AnswerInfo(info, kSourceQuickTime, m_movieBox, m_hasVideo ? std::round(m_movie.FrameRate()) : 0.0);
}

PackedDIB* CQuickTimeMovie::FrameAtUs(int64_t us)
{
    // The block exists only from Start to Stop or Close. When the decoder has no picture, null is
    // returned and the block is left untouched.
    if (!m_frameBlock)
        return nullptr;
    // The frame on screen at that time, however far apart the frames are.
    PackedDIB* picture = m_movie.FrameAtTime(us);
    if (!picture)
        return nullptr;
    CopyIntoFrameBlock(m_frameBlock, m_frameBlockSize, picture);
    return m_frameBlock;
}

win::HRESULT CQuickTimeMovie::Start(win::DWORD, win::DWORD startTimeMs, win::DWORD)
{
    if (!(m_state & kOpen))
        return win::OLE_E_ADVF;
    // A second Start ignores its start time and draws nothing.
    if (m_state & kStarted)
        return win::S_OK;
    int32_t const width = win::RectWidth(m_movieBox), height = win::RectHeight(m_movieBox);
    // A 40-byte header plus padded rows: 322 x 240 needs rows of 966 bytes padded to 968, so 968 x
    // 240 + 40 = 232360. The size is compared with INT32_MAX before it is narrowed below.
    int64_t const size = 40 + DIBRowStride(width, 24) * height;
    if (!m_hasVideo || width <= 0 || height <= 0 || size > INT32_MAX)
        return win::E_FAIL;
    m_frameBlockSize = int32_t(size);
    m_frameBlock = static_cast<PackedDIB*>(MyGlobalAllocMemPtr(m_frameBlockSize, kMemReaderFrame));
    // The time is widened before the multiplication: 5,000,000 ms is 5,000,000,000 µs, more than
    // 32 bits hold. If the first picture fails, the block is freed and the started flag stays
    // unset, so Start can be tried again.
    if (!m_frameBlock || !FrameAtUs(int64_t(startTimeMs) * 1000)) {
        FreeFrameBlock();
        return win::E_FAIL;
    }
    m_state |= kStarted;
    return win::S_OK;
}

win::HRESULT CQuickTimeMovie::Stop()
{
    win::HRESULT const hr = LeaveStarted();
    if (hr == win::S_OK)
        FreeFrameBlock();
    return hr;
}

win::HRESULT CQuickTimeMovie::GetFrame(win::DWORD timeFormat, int64_t* time, int64_t*, PackedDIB** frame,
                                       win::DWORD, win::DWORD)
{
    // Microseconds as well as milliseconds: the decoder times each picture
    // to the microsecond.
    bool const inUs = timeFormat == kTimeFormatUs;
    // Microseconds are presented to the check as milliseconds, so both units pass through the same
    // test; the real unit matters only for the conversion below, where 1500 ms becomes 1,500,000
    // µs.
    if (win::HRESULT const hr = CheckTimedCall(time && frame, kStarted, inUs ? kTimeFormatMs : timeFormat);
        hr != win::S_OK)
        return hr;
    PackedDIB* picture = FrameAtUs(inUs ? *time : *time * 1000);
    if (!picture)
        return win::E_FAIL;
    *frame = picture;
    return win::S_OK;
}

win::HRESULT CQuickTimeMovie::ExtractAudio(const char* waveName, win::DWORD, WorkSimpleCallback* progress, win::DWORD)
{
    if (!(m_state & kOpen))
        return win::OLE_E_ADVF;
    if (!waveName || !progress)
        return win::E_FAIL;
    // From here on, Begin is matched by End whether or not the extraction succeeds. A failing
    // answer from Position makes the callback return false, which stops the writing.
    progress->Begin("Quicktime Audio Extraction...", 0, 0x10000, 0);
    SoundExtraction const result = ExtractSoundToWave(
        m_fileName, waveName, [progress](int64_t fractionDone) { return win::SUCCEEDED(progress->Position(fractionDone)); });
    progress->End();
    return result == SoundExtraction::Written ? win::S_OK : win::E_FAIL;
}

win::HRESULT CQuickTimeMovie::GetTimeRange(win::DWORD which, win::DWORD timeFormat, int64_t* result)
{
    if (win::HRESULT const hr = CheckTimedCall(result != nullptr, kOpen, timeFormat); hr != win::S_OK)
        return hr;
    // Whole milliseconds, cut off: 1,999,999 µs gives 1999. Any other range code answers 0.
    if (which == kRangeEnd)
        *result = m_durationUs / 1000;
    else
        *result = 0;
    return win::S_OK;
}

} // namespace vistrel
