/*
 * Reads AVI files as 24-bit frames addressed by milliseconds. Open fills the rate fraction, frame
 * count and picture format from the decoder; GetFrame, after Start, turns a time into a sample
 * number with them, decodes that sample and converts it. A positive m_forcedRate marks a
 * transition video and alters the reported rate, the time mapping, the frame duration and the time
 * range together, so a change to one of these has to be matched in the others.
 */
#include "media/readers/AVIStream.h"

#include "media/readers/FrameHelpers.h"
#include "media/readers/FrameReadLock.h"
#include "media/readers/TransitionFrameRate.h"

#include <cmath>

namespace vistrel {

bool IsPacked24BitFrame(const win::BITMAPINFOHEADER* header)
{
    if (!header)
        return false;
    // Rows are padded to a multiple of four bytes: width 321 needs 963 bytes and takes 964. A
    // negative height makes the product negative, so top-down pictures fail the comparison, as
    // does a size field of 0 for a non-empty picture.
    int64_t const stride = (int64_t(header->biWidth) * 3 + 3) & ~int64_t(3);
    return int64_t(header->biSizeImage) == stride * header->biHeight;
}

CAVIStream::CAVIStream() = default;

CAVIStream::~CAVIStream()
{
    Stop();
    Close();
}

win::HRESULT CAVIStream::GetPlugInInfo(ImportPlugInInfo* info)
{
    return AnswerPlugInInfo(info, kAviImportModuleId, "AVI", "Internal AVI Import");
}

win::HRESULT CAVIStream::Probe(const char* fileName, win::DWORD* output, win::DWORD* fileTypeId)
{
    ClearProbeOutputs(output, fileTypeId);
    MediaFileFacts facts;
    if (!fileName || !InspectMediaFile(fileName, false, facts) || !IsAviContainer(facts))
        return kProbeNo;
    // The codec tests come before the stream count test, so DV in the third stream still answers
    // kProbeDvMaterial, while any other third stream answers kProbeNo. Streams after the third are
    // not looked at.
    for (size_t i = 0; i < facts.streams.size(); ++i) {
        uint32_t const handler = facts.streams[i].codecTag;
        if (IsDvHandler(handler))
            return kProbeDvMaterial;
        if (handler == win::MakeFourCC('U', 'Y', 'V', 'Y'))
            return OLE_E_NOTRUNNING;
        if (i == 2)
            return kProbeNo;
    }
    return win::S_OK;
}

win::HRESULT CAVIStream::Open(const char* fileName, win::GUID outputFormat, win::DWORD flags)
{
    // Checked ahead of Close, so a call refused here leaves a file that is already open untouched.
    if (!(outputFormat == MEDIASUBTYPE_RGB24) || !fileName)
        return win::E_FAIL;
    Close();
    MediaFileFacts facts;
    if (!InspectMediaFile(fileName, false, facts) || !IsAviContainer(facts) || facts.streams.empty())
        return win::E_FAIL;
    // Only the first two streams are searched; a file whose video comes third fails below.
    m_streamCount = int32_t(std::min<size_t>(facts.streams.size(), 2));
    bool foundVideo = false;
    for (int32_t i = 0; i < m_streamCount; ++i) {
        if (facts.streams[size_t(i)].kind == MediaStreamFacts::Kind::Video) {
            m_videoIndex = i;
            foundVideo = true;
        } else if (facts.streams[size_t(i)].kind == MediaStreamFacts::Kind::Audio) {
            m_hasAudio = 1;
        }
    }
    if (!foundVideo) {
        Close();
        return win::E_FAIL;
    }
    // A transition video shows one of its frames per frame of the slideshow.
    if (IsInTransitionFolder(fileName))
        m_forcedRate = TransitionFrameRate();
    if (!m_decoder.Open(fileName)) {
        Close();
        return win::E_FAIL;
    }
    int32_t const width = m_decoder.Width(), height = m_decoder.Height();
    m_pictureFormat = Packed24BitHeader(width, height);
    m_fieldMode = (flags & kOpenFieldMode) && height > 479 ? 1 : 0;
    m_rate = m_decoder.FrameRateNum();
    m_scale = m_decoder.FrameRateDen();
    // The -1 stands for an unknown rate and is what GetFrame tests before it divides by the frame
    // rate.
    m_frameRate = m_scale != 0 ? double(m_rate) / double(m_scale) : -1.0;
    m_frameCount = m_decoder.FrameCount();
    if (SetFormats(&m_pictureFormat, &m_pictureFormat, 0) != win::S_OK) {
        Close();
        return win::E_FAIL;
    }
    m_state = kOpen;
    return win::S_OK;
}

win::HRESULT CAVIStream::Close()
{
    // Also undoes a half-finished Open. Resetting the forced rate matters for reuse, because Open
    // sets it only for transition videos and an ordinary file would otherwise inherit it.
    m_decoder.Close();
    m_streamCount = 0;
    m_videoIndex = 0;
    m_state = 0;
    m_hasAudio = 0;
    m_fieldMode = 0;
    m_fieldOrder = 0;
    m_frameRate = -1.0;
    m_forcedRate = -1.0;
    m_frameCount = 0;
    Reset();
    return win::S_OK;
}

win::HRESULT CAVIStream::GetInfo(VideoStreamInfo* info)
{
    // Field mode doubles the rate, 25 to 50, since each field counts as a picture. A forced rate
    // replaces even the doubled value, but a rate of 0 stays 0.
    double rate = m_fieldMode ? m_frameRate * 2.0 : m_frameRate;
    if (m_forcedRate > 0 && rate != 0)
        rate = m_forcedRate;
    return AnswerInfo(info, kSourceAvi, win::RECT { 0, 0, m_pictureFormat.biWidth, m_pictureFormat.biHeight }, rate);
}

win::HRESULT CAVIStream::Start(win::DWORD, win::DWORD, win::DWORD) { return EnterStarted(); }

win::HRESULT CAVIStream::Stop() { return LeaveStarted(); }

win::HRESULT CAVIStream::GetFrame(win::DWORD timeFormat, int64_t* time, int64_t* duration, PackedDIB** frame,
                                  win::DWORD, win::DWORD flags)
{
    if (win::HRESULT const hr = CheckTimedCall(time && frame, kStarted, timeFormat); hr != win::S_OK)
        return hr;
    int64_t requested = *time;
    // Maps the slideshow's time to the file's. At a forced rate of 50, 110 ms is frame 5; in a
    // 30000/1001 file that frame begins at 166.83 ms. The added millisecond gives 167, which the
    // division below turns into sample 5, where 166 would give 4.
    if (m_forcedRate > 0 && m_frameRate > -1.0) {
        auto const frameNumber = int64_t(double(requested) * m_forcedRate * 0.001);
        requested = int64_t(double(frameNumber) * 1000.0 / m_frameRate + 1.0);
    }
    PackedDIB* decoded = nullptr;
    {
        std::lock_guard<std::mutex> lock(FrameReadLock());
        // Milliseconds to sample number, truncating, as the AVI time base
        // counts it.
        int64_t const sample = requested < 0 || m_scale == 0
            ? -1
            : requested * m_rate / (int64_t(m_scale) * 1000);
        // With 1000 frames at 25 per second, 39999 ms is sample 999 and is decoded; 40000 ms is
        // sample 1000, leaves the pointer null and ends in E_FAIL, as a negative time does.
        if (sample >= 0 && sample < m_frameCount)
            decoded = m_decoder.FrameAt(sample, (flags & kFrameKeyFrame) != 0);
    }
    if (!decoded)
        return win::E_FAIL;
    win::BITMAPINFOHEADER const header = HeaderOf(decoded);
    if (!IsPacked24BitFrame(&header))
        return win::E_FAIL;
    win::DWORD field = 0;
    if (m_fieldMode) {
        // Works on the remapped time, so the field fits the sample decoded above. Results that are
        // not positive become 0, the value also used without field mode.
        int32_t const chosen = FieldForTime(kTimeFormatMs, requested, m_frameRate, m_fieldOrder == 0);
        field = chosen > 0 ? win::DWORD(chosen) : 0;
    }
    win::HRESULT const hr = Convert(decoded, &m_pictureFormat, frame, field);
    // Whole-number division comes first: 30000/1001 counts as 29 and gives 34 ms. A rate of 1/2
    // would count as 0, so the last branch multiplies first and gives 2000 ms. With a rate of 0
    // and no forced rate the output is not written.
    if (duration) {
        if (m_forcedRate > 0)
            *duration = int64_t(1000.0 / m_forcedRate);
        else if (m_scale != 0 && m_rate / m_scale != 0)
            *duration = 1000 / (m_rate / m_scale);
        else if (m_rate != 0)
            *duration = int64_t(1000) * m_scale / m_rate; // below one frame per second
    }
    return hr;
}

win::HRESULT CAVIStream::ExtractAudio(const char*, win::DWORD, WorkSimpleCallback*, win::DWORD)
{
    if (!(m_state & kOpen))
        return win::OLE_E_ADVF;
    return m_hasAudio ? win::S_OK : win::E_FAIL;
}

win::HRESULT CAVIStream::GetTimeRange(win::DWORD which, win::DWORD timeFormat, int64_t* result)
{
    if (win::HRESULT const hr = CheckTimedCall(result != nullptr, kOpen, timeFormat); hr != win::S_OK)
        return hr;
    // The end multiplies before dividing to keep fractional rates exact: 300 frames at 30000/1001
    // end at 10010 ms. An unknown selector, or the end at a rate of 0, returns S_OK without
    // touching the result.
    int64_t value = 0;
    if (which == kRangeStart)
        value = 0;
    else if (which == kRangeEnd && m_rate != 0)
        value = m_frameCount * 1000 * m_scale / m_rate;
    else
        return win::S_OK;
    // Rescales to slideshow time: 10000 ms of a 25 per second file last 5000 ms at a forced rate
    // of 50.
    if (m_forcedRate > 0 && m_frameRate > 0)
        value = int64_t(double(value) * m_frameRate / m_forcedRate);
    *result = value;
    return win::S_OK;
}

} // namespace vistrel
