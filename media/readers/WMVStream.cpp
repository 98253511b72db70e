#include "media/readers/WMVStream.h"

#include "engine/core/Memory.h"
#include "imaging/FastMem.h"
#include "media/readers/ASFStream.h"
#include "media/readers/FrameHelpers.h"
#include "media/readers/VideoConversion.h"

#include <chrono>
#include <cmath>

namespace vistrel {

win::HRESULT GetFileDuration(const char* fileName, int64_t* duration)
{
    if (!fileName || !duration)
        return win::E_POINTER;
    MediaFileFacts facts;
    if (!InspectMediaFile(fileName, true, facts) || facts.durationUs <= 0)
        return win::E_FAIL;
    *duration = facts.durationUs * 10;
    return win::S_OK;
}

CWMVStream::CWMVStream() = default;

CWMVStream::~CWMVStream()
{
    Stop();
    Close();
}

win::HRESULT CWMVStream::GetPlugInInfo(ImportPlugInInfo* info)
{
    return AnswerPlugInInfo(info, kWindowsMediaImportModuleId, "WMV|ASF", "Internal Windows Media Import");
}

win::HRESULT CWMVStream::Probe(const char*, win::DWORD* output, win::DWORD* fileTypeId)
{
    ClearProbeOutputs(output, fileTypeId);
    return win::S_OK;
}

win::HRESULT CWMVStream::Open(const char* fileName, win::GUID outputFormat, win::DWORD)
{
    if (!(outputFormat == MEDIASUBTYPE_RGB24))
        return win::E_FAIL;
    if (!fileName)
        return win::E_POINTER;
    Close();
    if (GetFileDuration(fileName, &m_duration) != win::S_OK)
        return win::E_FAIL;
    MediaFileFacts facts;
    if (!InspectMediaFile(fileName, true, facts))
        return win::E_FAIL;
    bool hasVideo = false;
    for (const MediaStreamFacts& s : facts.streams)
        hasVideo = hasVideo || s.kind == MediaStreamFacts::Kind::Video;
    if (hasVideo) {
        if (!m_reader.Open(fileName))
            return win::E_FAIL;
        m_frameStep = 333333;
        double const rate = m_reader.FrameRate();
        if (rate > 0) {
            // Whole frames per second from the average frame time.
            auto const averageFrameTime = int64_t(std::llround(1e7 / rate));
            m_framesPerSecond = int32_t(10000000 / averageFrameTime);
        }
        int32_t const width = m_reader.Width(), height = m_reader.Height();
        m_frameRect = win::RECT { 0, 0, width, height };
        // Rows padded to 4 bytes, as the pictures handed out are.
        m_frameBlockSize = int32_t(DIBRowStride(width, 24) * height + 40);
        m_frameBlock = static_cast<PackedDIB*>(MyGlobalAllocMemPtr(m_frameBlockSize, kMemTemporary));
        if (!m_frameBlock) {
            Close();
            return win::E_FAIL;
        }
        FastMemCopy(m_frameBlock, m_reader.FrameAt(0), 40);
    }
    m_state = kOpen;
    return win::S_OK;
}

win::HRESULT CWMVStream::Close()
{
    m_reader.Close();
    if (m_frameBlock)
        MyGlobalFreeMem(m_frameBlock, m_frameBlockSize, kMemTemporary);
    m_frameBlock = nullptr;
    m_frameBlockSize = 0;
    m_requestedTime = m_lastDeliveredTime = m_duration = 0;
    m_state = 0;
    m_frameRect = win::RECT { 0, 0, 320, 240 };
    m_framesPerSecond = 24;
    m_frameStep = 333333;
    m_delivered = false;
    return win::S_OK;
}

win::HRESULT CWMVStream::GetInfo(VideoStreamInfo* info)
{
    return AnswerInfo(info, kSourceWindowsMedia, m_frameRect, m_framesPerSecond);
}

win::HRESULT CWMVStream::Start(win::DWORD, win::DWORD, win::DWORD) { return EnterStarted(); }

win::HRESULT CWMVStream::Stop()
{
    win::HRESULT const hr = LeaveStarted();
    if (hr == win::S_OK)
        m_delivered = false;
    return hr;
}

win::HRESULT CWMVStream::GetFrame(win::DWORD timeFormat, int64_t* time, int64_t*, PackedDIB** frame, win::DWORD,
                                  win::DWORD)
{
    // Microseconds as well as milliseconds: the decoder times each picture
    // to the microsecond.
    bool const inUs = timeFormat == kTimeFormatUs;
    if (win::HRESULT const hr = CheckTimedCall(time && frame, kStarted, inUs ? kTimeFormatMs : timeFormat);
        hr != win::S_OK)
        return hr;
    int64_t const target = inUs ? *time * 10 : *time * 10000;
    double const ratio = m_stepCost != 0.0 ? m_seekCost / m_stepCost : 1.0;
    auto const started = std::chrono::steady_clock::now();
    auto elapsedMs = [&] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    };
    auto const steps = int64_t(std::llround(double(target - m_lastDeliveredTime) / double(m_frameStep)));
    // The picture on screen at that time of the video stream, timed from
    // its first picture as every reader times a clip's pictures (the
    // stream may start a little after the file's sound does).
    int64_t const us = std::max<int64_t>(target / 10, 0);
    auto deliver = [&](int64_t maxForwardUs) {
        PackedDIB* picture = m_reader.IsOpen() && m_frameBlock ? m_reader.FrameAtTime(us, maxForwardUs) : nullptr;
        if (picture)
            CopyIntoFrameBlock(m_frameBlock, m_frameBlockSize, picture);
        return picture != nullptr;
    };
    bool const stepForward = m_delivered && target >= m_frameStep && target >= m_lastDeliveredTime
        && target <= m_lastDeliveredTime + (int64_t(ratio) + 1) * m_frameStep;
    // Frame steps count in thirtieths of a second whatever the file's rate,
    // so a time less than one step ahead may still lie in the next frame:
    // it is looked up too.
    bool const otherTime = target != m_lastDeliveredTime;
    if (stepForward) {
        if ((steps > 0 || otherTime) && deliver(INT64_MAX)) {
            int64_t const stepped = std::max<int64_t>(steps, 1);
            m_stepCost = (m_stepCost * m_framesStepped + elapsedMs()) / double(m_framesStepped + stepped);
            m_framesStepped += int32_t(stepped);
            m_lastDeliveredTime = target;
        }
    } else if (deliver(0)) {
        m_seekCost = (m_seekCost * m_seeks + elapsedMs()) / double(m_seeks + 1);
        ++m_seeks;
        m_lastDeliveredTime = target;
        m_delivered = true;
    }
    m_requestedTime = target;
    // A refused delivery hands out the previous picture.
    *frame = m_frameBlock;
    return win::S_OK;
}

win::HRESULT CWMVStream::ExtractAudio(const char* waveName, win::DWORD, WorkSimpleCallback* progress, win::DWORD)
{
    if (!(m_state & kOpen))
        return win::OLE_E_ADVF;
    FlashExtractionProgress(waveName, progress, "Quicktime Audio Extraction...");
    return win::S_OK;
}

win::HRESULT CWMVStream::GetTimeRange(win::DWORD which, win::DWORD timeFormat, int64_t* result)
{
    if (win::HRESULT const hr = CheckTimedCall(result != nullptr, kOpen, timeFormat); hr != win::S_OK)
        return hr;
    if (which == kRangeStart)
        *result = 0;
    else if (which == kRangeEnd) {
        // The file's duration as the media libraries state it leaves the
        // preroll out already: the clip plays that long.
        *result = m_duration / 10000;
    }
    return win::S_OK;
}

} // namespace vistrel
