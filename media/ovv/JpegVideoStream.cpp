/*
 * Serves the frames of one chunked video file by time: the time gives a frame number, the frame
 * table gives that number's byte range, and the bytes read from there are decoded as JPEG. Open
 * only records the name; OpenFile opens the file and parses its headers when GetInfo, GetTimeRange
 * or Start first needs them. Start must succeed before GetFrame, since it loads the table and
 * sizes the frame buffer. ReleaseAll drops all of this but keeps the file name, so the file can be
 * opened again later.
 */
#include "media/ovv/JpegVideoStream.h"

#include "media/readers/FrameHelpers.h"
#include "platform/ByteOrder.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <new>

namespace vistrel {

// Recursive because the list reader holds the lock while it calls GetFrame of a piece reader,
// which locks again on the same thread.
std::recursive_mutex& OvvReadLock()
{
    static std::recursive_mutex lock;
    return lock;
}

CJpegVideoStream::~CJpegVideoStream() { ReleaseAll(); }

win::HRESULT CJpegVideoStream::GetPlugInInfo(ImportPlugInInfo* info)
{
    return AnswerPlugInInfo(info, kOvvImportModuleId, "OVV", "Internal OVV Import");
}

win::HRESULT CJpegVideoStream::Probe(const char* fileName, win::DWORD* output, win::DWORD* fileTypeId)
{
    ClearProbeOutputs(output, fileTypeId);
    if (!fileName)
        return win::E_FAIL;
    // A reader of its own, so that an open reader keeps its file.
    CJpegVideoStream* probe = new CJpegVideoStream();
    probe->AddRef();
    probe->m_fileName = fileName;
    // Only the headers are judged: a file whose frame table was never written passes here and is
    // refused later by Start.
    bool const parsed = probe->OpenFile();
    probe->Release();
    return parsed ? win::S_OK : win::E_FAIL;
}

win::HRESULT CJpegVideoStream::Open(const char* fileName, win::GUID, win::DWORD flags)
{
    if (!fileName)
        return win::E_POINTER;
    ++m_openCount;
    // A name that differs only in case counts as the same file, and its spelling replaces the
    // stored one.
    if (!m_fileName.empty() && strcasecmp(m_fileName.c_str(), fileName) != 0)
        return win::E_FAIL;
    m_fileName = fileName;
    m_openFlags = flags;
    m_fieldMode = (flags & kOpenFieldMode) != 0;
    m_state |= kOpen;
    return win::S_OK;
}

bool CJpegVideoStream::OpenFile()
{
    if (m_file >= 0 && m_headerParsed)
        return true;
    if (m_fileName.empty())
        return false;
    m_file = ::open(m_fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_file < 0)
        return false;
    struct stat info { };
    // Only regular files pass, because the size taken below is the bound for the later checks of
    // the table and its slots.
    if (::fstat(m_file, &info) != 0 || !S_ISREG(info.st_mode)) {
        ReleaseAll();
        return false;
    }
    m_fileSize = uint64_t(info.st_size);
    return ParseHeaders();
}

void CJpegVideoStream::CloseFile()
{
    if (m_file >= 0)
        ::close(m_file);
    m_file = -1;
    m_lastChunkRead = -1;
}

// Walks the chunks inside the top list until none is left or one fails. The header chunk is
// required, the other three are optional. The result is built in a local header and copied to
// m_header at the end, so a failed parse leaves the previous header in place.
bool CJpegVideoStream::ParseHeaders()
{
    m_headerParsed = false;
    m_hasMasking = false;
    OvvChunk top;
    bool ok = DescendChunk64(m_file, top, nullptr) && IsOvvId(top.id, kOvvTopList) && IsOvvId(top.formType, kOvvForm);
    bool sawHeader = false;
    OvvHeader header;
    OvvChunk child;
    // Reads as much of the chunk's data as it holds, up to `count` bytes.
    auto readRecord = [&](uint8_t* out, uint64_t count) {
        // A chunk shorter than the record fills only its front, the rest keeping the zeros set
        // beforehand, and counts as a failure. The callers let that failure stand only for header
        // version 1.
        uint64_t const take = std::min(child.size, count);
        return ReadOvvBytes(m_file, out, take) && take == count;
    };
    while (ok && DescendChunk64(m_file, child, &top)) {
        if (IsOvvId(child.id, kOvvHeaderChunk)) {
            uint8_t bytes[kOvvHeaderRecordBytes] = {};
            // A longer header chunk is read only up to the record size; after a shorter one the
            // tail stays zero, and LoadOvvHeader is told how many bytes are real.
            uint64_t const take = std::min(child.size, kOvvHeaderRecordBytes);
            if (!ReadOvvBytes(m_file, bytes, take)) {
                ok = false;
                break;
            }
            header = LoadOvvHeader(bytes, take);
            sawHeader = true;
        } else if (IsOvvId(child.id, kOvvCodecChunk)) {
            m_codecRecord.fill(0);
            ok = readRecord(m_codecRecord.data(), m_codecRecord.size()) || header.version != 1;
        } else if (IsOvvId(child.id, kOvvProducerChunk)) {
            m_producerRecord.fill(0);
            ok = readRecord(m_producerRecord.data(), m_producerRecord.size()) || header.version != 1;
        } else if (IsOvvId(child.id, kOvvMaskingChunk)) {
            m_maskingRecord.fill(0);
            ok = readRecord(m_maskingRecord.data(), m_maskingRecord.size()) || header.version != 1;
            m_hasMasking = true;
        }
    }
    if (!ok || !sawHeader) {
        ReleaseAll();
        return false;
    }
    m_header = header;
    m_headerParsed = true;
    return true;
}

bool CJpegVideoStream::IsFrameTableChunk(const OvvChunk& chunk) const
{
    return IsOvvId(chunk.id, kOvvFrameTableChunk);
}

bool CJpegVideoStream::ReadFrameTable()
{
    m_frameTable.clear();
    uint64_t const frameCount = m_header.frameCount;
    uint64_t const slotLimit = uint64_t(m_header.largestFrame) + kOvvChunkHeaderBytes;
    OvvChunk top;
    // Dividing the file size, instead of multiplying the count, keeps frameCount + 1 and entries *
    // 8 below from overflowing. A file of 800 bytes can pass with at most 99 frames, whose 100
    // entries would fill it.
    if (frameCount >= m_fileSize / 8 || !DescendChunk64(m_file, top, nullptr))
        return false;
    // Slot i runs from entry i to entry i + 1, so the table needs one entry more than there are
    // frames. Two equal entries make an empty slot, which repeats the frame before it.
    uint64_t const entries = frameCount + 1;
    OvvChunk child;
    while (DescendChunk64(m_file, child, &top)) {
        if (!IsFrameTableChunk(child) || child.size / 8 < entries)
            continue;
        // The table must lie in the file before it is allocated.
        uint64_t const dataStart = child.offset + kOvvChunkHeaderBytes;
        // The start is compared first so that the subtraction cannot wrap.
        if (dataStart > m_fileSize || m_fileSize - dataStart < entries * 8)
            return false;
        std::vector<uint8_t> bytes(size_t(entries * 8));
        if (!ReadOvvBytes(m_file, bytes.data(), bytes.size()))
            return false;
        std::vector<uint64_t> table(static_cast<size_t>(entries));
        for (uint64_t i = 0; i < entries; ++i) {
            table[i] = LoadLe64(&bytes[i * 8]);
            if (table[i] > m_fileSize)
                return false;
            // The order test comes first so that the difference cannot wrap. The limit equals the
            // size Start gives the frame buffer: a largest frame of 5000 bytes allows slots of up
            // to 5016.
            if (i > 0 && (table[i] < table[i - 1] || table[i] - table[i - 1] > slotLimit))
                return false;
        }
        // The member is filled only after every entry has passed, so GetFrame finds either a
        // complete table or an empty one.
        m_frameTable = std::move(table);
        return true;
    }
    return false;
}

// Called on failures, by the last Stop and by the destructor, so it must work in any half-open
// state. It also ends field mode, which only another Open turns on again.
void CJpegVideoStream::ReleaseAll()
{
    CloseFile();
    m_headerParsed = false;
    m_hasMasking = false;
    m_frameTable.clear();
    m_frameTable.shrink_to_fit();
    m_frameBuffer.clear();
    m_frameBuffer.shrink_to_fit();
    FreeJpegCodecState(m_codec);
    Reset();
    m_fieldMode = false;
    m_state &= ~uint32_t(kStarted);
}

win::HRESULT CJpegVideoStream::GetInfo(VideoStreamInfo* info)
{
    if (!info)
        return win::E_POINTER;
    if (!OpenFile())
        return win::E_FAIL;
    double rate = m_header.framesPerSecond;
    // In field mode each frame of 480 or more lines is shown as two fields, so 25 frames per
    // second are reported as 50.
    if (m_fieldMode && m_header.height >= 480)
        rate *= 2.0;
    info->reserved0 = 0;
    info->sourceKind = kSourceOwnFormat;
    info->sourceFlags = ((m_header.flags & kOvvInterlaced) ? 4u : 0u) | ((m_header.flags & kOvvMasked) ? 0x100u : 0u);
    info->frameRect = { 0, 0, win::LONG(std::min<uint32_t>(m_header.width, INT32_MAX)),
        win::LONG(std::min<uint32_t>(m_header.height, INT32_MAX)) };
    info->framesPerSecond = rate;
    info->reserved40 = 0;
    return win::S_OK;
}

win::HRESULT CJpegVideoStream::Start(win::DWORD, win::DWORD, win::DWORD)
{
    if (m_startCount.fetch_add(1) > 0)
        return win::S_OK;
    bool const fieldMode = m_fieldMode;
    // The order matters: the rate and the largest frame come from the parsed header, and the
    // largest frame is held against the file size before the buffer is allocated from it. The sum
    // is made in 64 bits so that it cannot wrap. The table offset only tells whether a table was
    // written; ReadFrameTable finds the table by walking the chunks.
    bool ok = OpenFile() && m_header.tableOffset != kOvvTableNotWritten && std::isfinite(m_header.framesPerSecond)
        && m_header.framesPerSecond > 0.0 && m_header.largestFrame != 0
        && uint64_t(m_header.largestFrame) + kOvvChunkHeaderBytes <= m_fileSize && ReadFrameTable();
    if (ok) {
        FreeJpegCodecState(m_codec);
        try {
            m_frameBuffer.assign(size_t(m_header.largestFrame) + kOvvChunkHeaderBytes, 0);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    if (!ok) {
        --m_startCount;
        ReleaseAll();
        return win::E_FAIL;
    }
    m_fieldMode = fieldMode;
    // Reading the table has moved the file position, so the first frame must seek.
    m_lastChunkRead = -1;
    m_state |= kStarted;
    return win::S_OK;
}

win::HRESULT CJpegVideoStream::Stop()
{
    if (m_startCount.load() <= 0)
        return win::S_OK;
    if (m_startCount.fetch_sub(1) == 1)
        ReleaseAll();
    return win::S_OK;
}

bool CJpegVideoStream::EndTime(int64_t& out) const
{
    // A rate the file gives may put the end beyond any time there is.
    double const end = double(m_header.frameCount) / m_header.framesPerSecond * 1000.0;
    // Written as a negation so that NaN, as from 0 frames at rate 0, fails too. The upper limit
    // lies just below 2^63, which keeps the cast defined. For example, 250 frames at 25 per second
    // end at 10000.
    if (!(end >= 0.0 && end < 9.2e18))
        return false;
    out = int64_t(end);
    return true;
}

win::HRESULT CJpegVideoStream::GetTimeRange(win::DWORD which, win::DWORD timeFormat, int64_t* result)
{
    if (!result)
        return win::E_POINTER;
    if (timeFormat != kTimeFormatMs)
        return kTimeFormatNotSupported;
    if (!OpenFile() || !(m_header.framesPerSecond > 0.0) || !std::isfinite(m_header.framesPerSecond))
        return win::E_FAIL;
    if (which == kRangeStart) {
        *result = 0;
        return win::S_OK;
    }
    if (which == kRangeEnd)
        return EndTime(*result) ? win::S_OK : win::E_FAIL;
    return win::E_FAIL;
}

bool CJpegVideoStream::ReadFrameChunk(uint64_t slot, const uint8_t*& jpeg, uint64_t& jpegBytes)
{
    // Steps back over empty slots to the frame they repeat. With entries 100, 600, 600, 600, slot
    // 2 goes back to slot 0 and reads its 500 bytes. Empty slots at the very start have nothing to
    // repeat and fail. The slot must be below the frame count, as entry slot + 1 is read.
    uint64_t read = slot;
    while (m_frameTable[read + 1] == m_frameTable[read]) {
        if (read == 0)
            return false;
        --read;
    }
    uint64_t const bytes = m_frameTable[read + 1] - m_frameTable[read];
    if (bytes < kOvvChunkHeaderBytes || bytes > m_frameBuffer.size())
        return false;
    // After chunk 4 has been read, the file already stands at chunk 5, so playing in order needs
    // no seek. A repeated request or a jump does.
    bool const positioned = m_lastChunkRead >= 0 && uint64_t(m_lastChunkRead) + 1 == read
        && m_frameTable[read] == m_frameTable[size_t(m_lastChunkRead) + 1];
    if (!positioned && !SeekOvv(m_file, m_frameTable[read])) {
        m_lastChunkRead = -1;
        return false;
    }
    if (!ReadOvvBytes(m_file, m_frameBuffer.data(), bytes)) {
        // After a failed read the file position is unknown; -1 forces a seek next time.
        m_lastChunkRead = -1;
        return false;
    }
    m_lastChunkRead = int64_t(read);
    // The chunk header holds the JPEG length at byte 8. It may be less than the slot has room for,
    // but never more, or the decoder would be given bytes beyond this chunk.
    uint64_t const size = LoadLe64(&m_frameBuffer[8]);
    if (size > bytes - kOvvChunkHeaderBytes)
        return false;
    jpeg = m_frameBuffer.data() + kOvvChunkHeaderBytes;
    jpegBytes = size;
    return true;
}

win::HRESULT CJpegVideoStream::GetFrame(win::DWORD timeFormat, int64_t* time, int64_t*, PackedDIB** frame,
                                        win::DWORD, win::DWORD)
{
    if (!time || !frame)
        return win::E_POINTER;
    if (m_file < 0 || m_frameTable.empty())
        return win::OLE_E_ADVF;
    if (timeFormat != kTimeFormatMs)
        return kTimeFormatNotSupported;
    std::lock_guard lock(OvvReadLock());
    // The fraction is cut off, so a frame answers for its whole duration: at 25 per second, times
    // 1000 to 1039 all give frame 25.
    double const position = double(*time) * m_header.framesPerSecond * 0.001;
    // Fails negative times and NaN, and keeps the cast to 64 bits in range.
    if (!(position >= 0.0) || position >= double(UINT64_MAX))
        return win::E_FAIL;
    uint64_t number = uint64_t(position);
    int64_t end = 0;
    // The exact end time that GetTimeRange reports still gets the last picture: with 250 frames at
    // 25 per second, time 10000 gives number 250, which becomes 249.
    if (number == m_header.frameCount && EndTime(end) && *time == end && number > 0)
        number = m_header.frameCount - 1;
    if (number >= m_header.frameCount)
        return win::E_FAIL;
    const uint8_t* jpeg = nullptr;
    uint64_t jpegBytes = 0;
    if (!ReadFrameChunk(number, jpeg, jpegBytes))
        return win::E_FAIL;
    // The mask is applied in place to the bytes that `jpeg` points to, so it has to come before
    // decoding.
    if (m_hasMasking && OvvMaskWord(m_maskingRecord) != 0)
        ApplyOvvMask(m_frameBuffer.data() + kOvvChunkHeaderBytes, jpegBytes, OvvMaskWord(m_maskingRecord));
    PackedDIB* decoded = nullptr;
    bool const decodedOk = DecodeJpegFrame(m_codec, jpeg, int64_t(jpegBytes), &decoded) == 1;
    if (m_hasMasking && OvvMaskWord(m_maskingRecord) != 0)
        m_lastChunkRead = -1; // the buffer no longer holds the file's bytes
    if (!decodedOk)
        return win::E_FAIL;
    // Here the decoded picture's own height decides, while GetInfo doubles the rate by the height
    // in the header.
    if (m_fieldMode && DIBHeight(decoded) > 479) {
        int32_t const field
            = FieldForTime(timeFormat, *time, m_header.framesPerSecond, (m_openFlags & kOpenSecondFieldFirst) == 0);
        win::BITMAPINFOHEADER const header = HeaderOf(decoded);
        return Convert(decoded, &header, frame, field > 0 ? win::DWORD(field) : 0);
    }
    *frame = decoded;
    return win::S_OK;
}

} // namespace vistrel
