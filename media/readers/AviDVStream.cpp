/*
 * Serves a DV AVI file in one of two modes. Open builds the decoding graph, and GetFrame then
 * takes a picture from the base class, picks a field when field mode is on and passes it through
 * Convert. OpenForCopy leaves the graph closed and fills m_copyReaders, from which GetCopySample
 * hands out stored packets. Both begin with Close, so a reader is in one mode at a time, and
 * m_copyReaders[kCopyVideo] tells Start which one it is.
 */
#include "media/readers/AviDVStream.h"

#include "media/helpers/MediaHelpers.h"
#include "media/readers/ASFStream.h"
#include "media/readers/FrameHelpers.h"

namespace vistrel {

int32_t DvLowresForSelector(win::DWORD selector)
{
    // The selector is compared as a whole value, not bit by bit: 6 (2 and 4 together) falls to the
    // default and decodes at full size.
    switch (selector) {
    case 2:
        return 1;
    case 4:
        return 2;
    case 8:
        return 3;
    default:
        return 0;
    }
}

void AviHeaderFrameRate(const char* fileName, double* rate)
{
    MediaFileFacts facts;
    if (!fileName || !rate || !InspectMediaFile(fileName, false, facts) || !IsAviContainer(facts))
        return;
    // There is no break, so a later video stream overwrites an earlier one: video at 25, audio,
    // video at 30 gives 30. Streams without a positive rate are passed over, and with none at all
    // `*rate` keeps the caller's value.
    for (size_t i = 0; i < facts.streams.size() && i < 3; ++i)
        if (facts.streams[i].kind == MediaStreamFacts::Kind::Video && facts.streams[i].framesPerSecond > 0)
            *rate = facts.streams[i].framesPerSecond;
}

CAviDVStream::~CAviDVStream()
{
    // Done here because the base destructor can no longer reach this class's overrides.
    Stop();
    Close();
}

win::HRESULT CAviDVStream::GetPlugInInfo(ImportPlugInInfo* info)
{
    return AnswerPlugInInfo(info, kDvAviImportModuleId, "AVI", "Internal DV Avi Import");
}

win::HRESULT CAviDVStream::Probe(const char* fileName, win::DWORD* output, win::DWORD* fileTypeId)
{
    ClearProbeOutputs(output, fileTypeId);
    MediaFileFacts facts;
    if (!fileName || !InspectMediaFile(fileName, false, facts) || !IsAviContainer(facts))
        return kProbeNo;
    // The third stream is still tested for DV before the loop gives up on it. Two streams without
    // DV run out of the loop to E_FAIL, while three without DV answer kProbeNo.
    for (size_t i = 0; i < facts.streams.size(); ++i) {
        if (IsDvHandler(facts.streams[i].codecTag))
            return win::S_OK;
        if (i == 2)
            return kProbeNo;
    }
    return win::E_FAIL;
}

// Clears this class's own state, then the base's, which also sets m_state to 0. Dropping the copy
// readers ends the life of sample data handed out earlier. The base constructor's call does not
// arrive here, so the fields also need their in-class initial values.
void CAviDVStream::ReleaseGraph()
{
    m_fieldMode = 0;
    m_openFlags = 0;
    m_convertingFromYuy2 = 0;
    m_sourceHeader = win::BITMAPINFOHEADER {};
    m_targetHeader = win::BITMAPINFOHEADER {};
    m_copyReaders[kCopyVideo].reset();
    m_copyReaders[kCopySound].reset();
    CDShowStream::ReleaseGraph();
}

win::HRESULT CAviDVStream::Close()
{
    Reset();
    ReleaseGraph();
    return win::S_OK;
}

win::HRESULT CAviDVStream::Open(const char* fileName, win::GUID outputFormat, win::DWORD flags)
{
    // Comes before the name check, so even a null name closes the file that was open.
    Close();
    if (!fileName)
        return win::E_POINTER;
    MediaFileFacts facts;
    if (!InspectMediaFile(fileName, false, facts) || !IsAviContainer(facts))
        return win::E_FAIL;
    DecoderOptions options;
    // The AVI decompressor knows no resolution choice.
    options.lowres = UseAviDecoderForDv() ? 0 : DvLowresForSelector(flags & kOpenDvResolutionMask);
    bool const yuy2 = outputFormat == MEDIASUBTYPE_YUY2;
    options.layout = yuy2 ? FrameLayout::Yuy2TopDown : FrameLayout::Bgr24BottomUp;
    if (!BuildGraph(fileName, options, GraphTimeFormat::Frame))
        return win::E_FAIL;
    m_fieldMode = (flags & kOpenFieldMode) ? 1 : 0;
    win::HRESULT result = win::S_OK;
    int32_t const width = m_graph.Width(), height = m_graph.Height();
    if (outputFormat == MEDIASUBTYPE_RGB24) {
        m_targetHeader = Packed24BitHeader(width, height);
        result = SetFormats(&m_targetHeader, &m_targetHeader, 0);
    } else if (yuy2) {
        m_sourceHeader = win::BITMAPINFOHEADER {};
        m_sourceHeader.biWidth = width;
        m_sourceHeader.biHeight = height;
        m_sourceHeader.biBitCount = 16;
        m_sourceHeader.biCompression = kCompressionYuy2;
        m_sourceHeader.biSizeImage = win::DWORD(DIBRowStride(width, 16) * height);
        m_targetHeader = m_sourceHeader;
        m_targetHeader.biBitCount = 24;
        m_targetHeader.biCompression = win::BI_RGB;
        // Rounds the 24-bit row up to 4 bytes: width 721 needs 2163 bytes, and 722 * 3 = 2166 with
        // the low two bits cleared gives 2164. Width 720 gives 2163, cut to 2160, which is exact.
        m_targetHeader.biSizeImage = win::DWORD(((int64_t(width) + 1) * 3 & ~int64_t(3)) * height);
        m_convertingFromYuy2 = 1;
        result = SetFormats(&m_sourceHeader, &m_targetHeader, 0);
    }
    // Set only now because Close zeroed them. The early returns above leave m_state at 0, so calls
    // that need kOpen refuse.
    m_sourceKind = kSourceDvAvi;
    m_state = kOpen;
    m_openFlags = flags;
    return result;
}

win::HRESULT CAviDVStream::GetInfo(VideoStreamInfo* info)
{
    win::HRESULT const hr = CDShowStream::GetInfo(info);
    // Only the answer is doubled (25 becomes 50). m_framesPerSecond keeps the true frame rate,
    // which GetFrame needs for finding frames and halving their period.
    if (hr == win::S_OK && m_fieldMode)
        info->framesPerSecond *= 2.0;
    return hr;
}

win::HRESULT CAviDVStream::GetFrame(win::DWORD timeFormat, int64_t* time, int64_t* duration, PackedDIB** frame,
                                    win::DWORD reserved, win::DWORD flags)
{
    if (flags & kFrameAsDecoded)
        return CDShowStream::GetFrame(timeFormat, time, duration, frame, reserved, flags);
    if (!time || !frame)
        return win::E_POINTER;
    // The base call overwrites `*time` with the start of the frame, which would lose the half that
    // was asked for. At 25 frames per second, time 30 maps to frame 0 and comes back as 0, yet 30
    // lies in the second half of the 40 ms period.
    int64_t const requested = *time;
    PackedDIB* decoded = nullptr;
    // Decoding goes into a local pointer, so the caller's `*frame` is not touched when the read
    // fails.
    win::HRESULT const hr = CDShowStream::GetFrame(timeFormat, time, duration, &decoded, reserved, flags);
    if (win::FAILED(hr))
        return hr;
    if (!decoded) {
        *frame = nullptr;
        return win::S_OK;
    }
    win::DWORD field = 0;
    if (m_fieldMode) {
        int32_t const chosen = FieldForTime(timeFormat, requested, m_framesPerSecond, (m_openFlags & kOpenOtherFieldFirst) != 0);
        // FieldForTime reports failure as a negative value, which must not reach Convert as a
        // field number; 0 is passed instead.
        field = chosen > 0 ? win::DWORD(chosen) : 0;
    }
    return Convert(decoded, &m_targetHeader, frame, field);
}

win::HRESULT CAviDVStream::Start(win::DWORD reserved, win::DWORD startTimeMs, win::DWORD reserved2)
{
    // The base Start would answer E_FAIL here, since a reader opened for copying has no open
    // graph.
    if (m_copyReaders[kCopyVideo])
        return EnterStarted();
    return CDShowStream::Start(reserved, startTimeMs, reserved2);
}

win::HRESULT CAviDVStream::OpenForCopy(const char* fileName, win::GUID, win::DWORD flags)
{
    Close();
    if (!fileName)
        return win::E_POINTER;
    MediaFileFacts facts;
    if (!InspectMediaFile(fileName, true, facts) || !IsAviContainer(facts))
        return win::E_FAIL;
    auto video = std::make_unique<MediaPacketReader>();
    if (!video->Open(fileName, PacketStream::FirstVideo) || video->CodecName() != "dvvideo")
        return win::E_FAIL;
    // Uses the packet reader's stream number as an index into the inspected streams, so both must
    // number the file's streams alike.
    const MediaStreamFacts& picture = facts.streams[size_t(video->StreamIndex())];
    win::HRESULT result = win::S_OK;
    // Missing sound changes only the result. The steps below still run and leave the video open.
    if (flags) {
        auto sound = std::make_unique<MediaPacketReader>();
        if (sound->Open(fileName, PacketStream::FirstAudio))
            m_copyReaders[kCopySound] = std::move(sound);
        else
            result = win::E_FAIL;
    }
    m_copyReaders[kCopyVideo] = std::move(video);
    m_timeFormat = GraphTimeFormat::Frame;
    // ReleaseGraph left the rate at 25.0, and that stays when the header gives no usable rate.
    AviHeaderFrameRate(fileName, &m_framesPerSecond);
    m_pictureRect = win::RECT { 0, 0, picture.width, picture.height };
    m_startPosition = 0;
    // Microseconds to 100 ns units. The frame count below is rounded to nearest: 10 s at 29.97
    // gives 299.7, plus 0.5, cut to 300.
    m_stopPosition = facts.durationUs * 10;
    m_stopInFrames = int64_t(double(facts.durationUs) * m_framesPerSecond / 1e6 + 0.5);
    m_sourceKind = kSourceDvAvi;
    m_state = kOpen;
    return result;
}

win::HRESULT CAviDVStream::GetCopySample(win::DWORD index, CopySample* sample, win::DWORD)
{
    if (!sample)
        return win::E_POINTER;
    // The range test must come first, as it guards the array access. Start is not required; an
    // existing reader for the index is enough.
    if (index > kCopySound || !m_copyReaders[index])
        return win::E_FAIL;
    MediaPacket packet;
    int const got = m_copyReaders[index]->Next(packet);
    // An error leaves the caller's sample as it was, whereas the end of the stream clears it.
    if (got < 0)
        return win::E_FAIL;
    *sample = CopySample {};
    if (got == 0)
        return win::S_FALSE;
    // Only the pointer is handed over; the bytes stay with the packet reader.
    sample->data = packet.data;
    sample->size = packet.size;
    sample->startTime = packet.startTime;
    sample->endTime = packet.endTime;
    sample->keyFrame = packet.keyFrame ? 1 : 0;
    return win::S_OK;
}

win::HRESULT CAviDVStream::ExtractAudio(const char* waveName, win::DWORD, WorkSimpleCallback* progress, win::DWORD)
{
    if (!(m_state & kOpen))
        return win::OLE_E_ADVF;
    FlashExtractionProgress(waveName, progress, "AVI Audio Extraction...");
    return win::E_FAIL;
}

} // namespace vistrel
