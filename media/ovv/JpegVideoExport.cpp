/*
 * Exports video as a file of JPEG frames in chunks with 64-bit sizes, while the sound goes to a
 * separate audio exporter. Configure fixes the header, Open writes it provisionally into a
 * temporary file, WriteVideoFrame appends the pictures, and Close adds the frame table, rewrites
 * the header and gives the file its real name. The state flags refuse calls out of this order. The
 * offset list ties the steps together: it holds the start of each slot plus the end of the last
 * one, so it has one entry more than there are slots.
 */
#include "media/ovv/JpegVideoExport.h"

#include "media/export/ExportStaging.h"
#include "engine/core/FileIO.h"
#include "engine/core/Paths.h"
#include "engine/projectfile/LoadSave.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/services/EditingService.h"
#include "engine/wave/SoundImport.h"
#include "media/wave/ACMExport.h"
#include "media/writers/AviExportDlg.h"
#include "media/writers/VideoExportSettings.h"
#include "platform/AtomicWrite.h"
#include "platform/ByteOrder.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace vistrel {

namespace {

    // The uncompressed 24-bit frame size the header holds as its largest
    // frame until the first close.
    uint32_t UncompressedFrameBytes(uint32_t width, uint32_t height)
    {
        // Three bytes per pixel, rows padded to 4: a width of 5 gives (6 x 3) & ~3 = 16 bytes for
        // 15 used ones. The product is formed in 64 bits and capped at the 32-bit maximum.
        uint64_t const bytes = (((uint64_t(width) + 1) * 3) & ~uint64_t(3)) * height;
        return bytes > UINT32_MAX ? UINT32_MAX : uint32_t(bytes);
    }

} // namespace

CJpegVideoExport::CJpegVideoExport(uint32_t headerFlags)
    : m_audio(CreateACMExporter())
    , m_headerFlags(headerFlags)
{
}

CJpegVideoExport::~CJpegVideoExport()
{
    if (m_audio)
        m_audio->Release();
    CloseFiles();
    // A name is still set here only when an opened export was not closed, and its unfinished file
    // is removed. Close clears the name, so a finished file is not touched.
    if (!m_temporaryName.empty()) {
        std::error_code error;
        std::filesystem::remove(m_temporaryName, error);
    }
}

IOVVideoExport* CreateJpegVideoExporter() { return new CJpegVideoExport(0); }

win::HRESULT CJpegVideoExport::Configure(void* context, int32_t, int32_t silent, int32_t, ExportSettingsBlob* settings)
{
    if (m_stateFlags & kConfigured)
        return win::E_FAIL;
    CloseFiles();
    if (m_audio) {
        WAVEFORMATEX pcm;
        pcm.wFormatTag = 1;
        pcm.nChannels = 2;
        pcm.nSamplesPerSec = 44100;
        pcm.nBlockAlign = 4;
        pcm.nAvgBytesPerSec = 44100 * 4;
        pcm.wBitsPerSample = 16;
        m_audio->Configure(&pcm, int32_t(sizeof pcm), 1, 0, nullptr);
    }
    OvvHeader header;
    // A silent export takes over a stored header record, but only one of exactly the right size.
    // Otherwise the settings dialog decides, and a false result from it leaves the exporter
    // unconfigured.
    if (silent && settings && settings->data && settings->size == int32_t(kOvvHeaderRecordBytes)) {
        header = LoadOvvHeader(static_cast<const uint8_t*>(settings->data), kOvvHeaderRecordBytes);
    } else {
        auto* project = static_cast<ProjektInfo*>(context);
        win::RECT source {};
        if (GetSourceVideoInfo(project, &source, nullptr, nullptr)) {
            header.sourceWidth = source.right - source.left;
            header.sourceHeight = source.bottom - source.top;
        }
        bool noAudio = false;
        if (!ShowOwnFormatExportSettings(project, m_audio, &noAudio))
            return win::E_FAIL;
        m_noAudio = noAudio;
        ExportVideoInfo info;
        int32_t quality = 75;
        FillVideoInfoFromSettings(&info, &quality);
        header.tableOffset = 16;
        header.frameCount = 0;
        header.largestFrame = 0;
        header.quality = uint32_t(quality);
        header.reserved32 = 1;
        header.framesPerSecond = info.framesPerSecond;
        header.width = uint32_t(info.frameRect.right - info.frameRect.left);
        header.height = uint32_t(info.frameRect.bottom - info.frameRect.top);
        m_frameMode = info.frameMode;
    }
    // The form !(x > 0) refuses a NaN rate too; Open later divides by this rate.
    if (header.width == 0 || header.height == 0 || !(header.framesPerSecond > 0.0)
        || !std::isfinite(header.framesPerSecond))
        return win::E_FAIL;
    header.flags = m_headerFlags;
    if (header.largestFrame == 0)
        header.largestFrame = UncompressedFrameBytes(header.width, header.height);
    m_header = header;
    m_stateFlags |= kConfigured | kConfiguredToo;
    return win::S_OK;
}

win::HRESULT CJpegVideoExport::SetAudioFormat(const WAVEFORMATEX* format, int32_t reserved)
{
    if (!format)
        m_noAudio = true;
    return m_audio ? m_audio->SetAudioFormat(format, reserved) : win::S_OK;
}

win::HRESULT CJpegVideoExport::GetFormats(ExportVideoInfo* info, void* audioFormat, ExportSettingsBlob* settings)
{
    win::HRESULT result = win::S_OK;
    if (info) {
        if (!(m_stateFlags & kConfigured)) {
            result = win::OLE_E_ADVF;
        } else {
            info->descriptor = 32;
            info->outputKind = 1024;
            info->outputFlags = ((m_header.flags & kOvvInterlaced) ? 4u : 0u) | ((m_header.flags & kOvvMasked) ? 0x100u : 0u);
            info->frameRect = { 0, 0, win::LONG(m_header.width), win::LONG(m_header.height) };
            info->framesPerSecond = m_header.framesPerSecond;
            info->frameMode = m_frameMode;
            std::snprintf(info->description, sizeof info->description, "IJL Jpeg Q = %3ld", long(m_header.quality));
            info->bitRate = 0;
        }
    }
    // Works in two steps: without a buffer of the exact record size the caller gets the size and a
    // null pointer, with one it gets the header. The audio format is not looked at when settings
    // are asked for.
    if (settings) {
        if (settings->data && settings->size == int32_t(kOvvHeaderRecordBytes))
            StoreOvvHeader(m_header, static_cast<uint8_t*>(settings->data));
        else {
            settings->data = nullptr;
            settings->size = int32_t(kOvvHeaderRecordBytes);
        }
        return result;
    }
    return audioFormat ? win::OLE_E_ADVF : result;
}

win::HRESULT CJpegVideoExport::Open(const char* fileName, const win::BITMAPINFOHEADER*, int64_t,
                                    const WAVEFORMATEX* audioFormat, int32_t pass)
{
    if (m_stateFlags & kOpen)
        return win::E_FAIL;
    if (!(m_stateFlags & kConfigured))
        return win::OLE_E_ADVF;
    if (!fileName || !*fileName)
        return win::E_POINTER;
    FreeJpegCodecState(m_codec);
    {
        std::lock_guard lock(m_offsetsLock);
        m_offsets.clear();
    }
    std::filesystem::path temporary;
    // The frames go to a temporary file, so that an existing file under the target name stays as
    // it is until Close replaces it.
    m_file = CreateOpenTemporaryBeside(fileName, &temporary);
    if (m_file < 0) {
        CloseFiles();
        return kAccessDenied;
    }
    m_temporaryName = temporary;
    // The table's place and the frame count are known only at the end; until RewriteHeader runs,
    // the header in the file carries this marker.
    m_header.tableOffset = kOvvTableNotWritten;
    m_header.frameCount = 0;
    if (!CreateList64(m_file, m_topList, kOvvTopList, kOvvForm) || WriteHeaderChunks() != win::S_OK
        || !CreateList64(m_file, m_frameList, kOvvList, kOvvFrameListForm)) {
        CloseFiles();
        std::error_code error;
        std::filesystem::remove(m_temporaryName, error);
        m_temporaryName.clear();
        return win::E_FAIL;
    }
    m_stateFlags |= kOpen;
    m_fileName = fileName;
    m_slotCount = 0;
    m_lastFrameTime = 0;
    m_totalBytes = 0;
    m_largestFrame = 0;
    m_smallestFrame = 0xFFFFFFFF;
    m_writeFailed = false;
    m_frameDuration = 1000.0 / m_header.framesPerSecond;
    // The first frame chunk starts here. Entering its offset now makes the list one longer than
    // the slot count from the beginning.
    m_currentOffset = uint64_t(TellOvv(m_file));
    {
        std::lock_guard lock(m_offsetsLock);
        m_offsets.push_back(m_currentOffset);
    }
    if (!audioFormat)
        m_noAudio = true;
    if (m_audio && !m_noAudio) {
        std::string wave = fileName;
        SetFileExtension(wave, ".WAV", true);
        return m_audio->Open(wave.c_str(), nullptr, 0, audioFormat, pass);
    }
    return win::S_OK;
}

win::HRESULT CJpegVideoExport::WriteVideoFrame(int32_t timeFormat, int64_t frameTime, const PackedDIB* frame,
                                               int32_t* bytesWritten)
{
    if (!(m_stateFlags & kOpen) || m_file < 0)
        return win::OLE_E_ADVF;
    if (!frame)
        return win::E_POINTER;
    int64_t distance = 1;
    double const difference = double(frameTime - m_lastFrameTime);
    // The distance to the last frame in slots: format 4 counts frames, 1 brings seconds and 2
    // milliseconds, both rounded. At 25 frames per second a frame lasts 40 ms, so 120 ms give 120
    // / 40 + 0.5 = 3.5, cut to 3.
    switch (timeFormat) {
    case 4: distance = int32_t(uint32_t(uint64_t(frameTime - m_lastFrameTime))); break;
    case 1: distance = int64_t(difference * 1000.0 / m_frameDuration + 0.5); break;
    case 2: distance = int64_t(difference / m_frameDuration + 0.5); break;
    case 3: distance = int64_t(difference / (m_frameDuration * 10.0) + 0.5); break;
    default: break;
    }
    // Skipped times become slots without a chunk, starting where the coming frame starts. With a
    // distance of 3 and the write position at 5000, the list already ends with 5000 and gets it
    // twice more: two empty slots, then the frame's own.
    if (distance > 1 && m_lastFrameTime != 0) {
        std::lock_guard lock(m_offsetsLock);
        m_offsets.insert(m_offsets.end(), size_t(distance - 1), m_currentOffset);
        m_slotCount += uint64_t(distance - 1);
    }
    uint32_t const length = WriteFrameData(frame, frame + win::kBitmapInfoHeaderBytes);
    if (length == 0) {
        m_writeFailed = true;
        SeekOvv(m_file, m_currentOffset); // the next chunk or the table starts where this one failed
        return win::E_FAIL;
    }
    m_totalBytes += length;
    m_largestFrame = std::max(m_largestFrame, length);
    m_smallestFrame = std::min(m_smallestFrame, length);
    ++m_slotCount;
    m_currentOffset += kOvvChunkHeaderBytes + length;
    {
        std::lock_guard lock(m_offsetsLock);
        m_offsets.push_back(m_currentOffset);
    }
    m_lastFrameTime = frameTime;
    if (bytesWritten)
        *bytesWritten = int32_t(std::min<uint64_t>(uint64_t(length) + 8, INT32_MAX));
    return win::S_OK;
}

uint32_t CJpegVideoExport::WriteFrameData(const uint8_t* frameHeader, const uint8_t* framePixels)
{
    uint8_t* out = nullptr;
    // Goes in as the room to keep free ahead of the JPEG data and comes back as the length of that
    // data alone. The chunk's id and size then fill the gap, so that head and picture leave in a
    // single write.
    int64_t length = int64_t(kOvvChunkHeaderBytes);
    if (EncodeJpegFrame(m_codec, &out, &length, frameHeader, framePixels, int32_t(m_header.quality),
            int32_t(m_header.width), int32_t(m_header.height))
            != 1
        || length <= 0 || length > int64_t(UINT32_MAX) - int64_t(kOvvChunkHeaderBytes))
        return 0;
    std::memcpy(out, kOvvFrameChunk.data(), 8);
    StoreLe64(out + 8, uint64_t(length));
    if (!WriteOvvBytes(m_file, out, kOvvChunkHeaderBytes + uint64_t(length)))
        return 0;
    return uint32_t(length);
}

win::HRESULT CJpegVideoExport::WriteAudio(int32_t timeFormat, int64_t samplePosition, const int16_t* samples,
                                          int32_t sampleCount, int32_t* bytesWritten)
{
    if (m_audio && !m_noAudio)
        return m_audio->WriteAudio(timeFormat, samplePosition, samples, sampleCount, bytesWritten);
    // Without sound the samples are reported as taken, so that the caller sees no shortfall.
    if (bytesWritten)
        *bytesWritten = sampleCount;
    return win::S_OK;
}

// Runs in Open ahead of the frame list, so that RewriteHeader can later replace the header record
// in place without moving a frame. The first step that fails ends the sequence.
win::HRESULT CJpegVideoExport::WriteHeaderChunks()
{
    uint8_t header[kOvvHeaderRecordBytes];
    StoreOvvHeader(m_header, header);
    auto const codec = OvvJpegCodecRecord();
    auto const producer = OvvProducerRecord(0, 0);
    OvvChunk chunk;
    auto write = [&](std::string_view id, const uint8_t* data, uint64_t count) {
        return CreateChunk64(m_file, chunk, id) && WriteOvvBytes(m_file, data, count) && AscendChunk64(m_file, chunk);
    };
    if (!write(kOvvHeaderChunk, header, kOvvHeaderRecordBytes) || !write(kOvvCodecChunk, codec.data(), codec.size())
        || !write(kOvvProducerChunk, producer.data(), producer.size()))
        return win::E_FAIL;
    return win::S_OK;
}

std::string_view CJpegVideoExport::FrameTableChunkId() const
{
    return (m_header.flags & kOvvMasked) ? kOvvMaskedFrameTableChunk : kOvvFrameTableChunk;
}

win::HRESULT CJpegVideoExport::WriteFrameTable()
{
    OvvChunk table;
    if (!CreateChunk64(m_file, table, FrameTableChunkId()))
        return win::E_FAIL;
    // Points at the first table entry, behind the chunk's own head. It must be set before
    // RewriteHeader stores the header.
    m_header.tableOffset = table.offset + kOvvChunkHeaderBytes;
    std::lock_guard lock(m_offsetsLock);
    // One entry of 8 bytes per slot plus the closing end offset: 3 slots make 4 entries, 32 bytes.
    std::vector<uint8_t> bytes(m_offsets.size() * 8);
    for (size_t i = 0; i < m_offsets.size(); ++i)
        StoreLe64(&bytes[i * 8], m_offsets[i]);
    if (!WriteOvvBytes(m_file, bytes.data(), bytes.size()) || !AscendChunk64(m_file, table))
        return win::E_FAIL;
    return win::S_OK;
}

win::HRESULT CJpegVideoExport::RewriteHeader()
{
    m_header.frameCount = m_slotCount;
    m_header.largestFrame = m_largestFrame;
    OvvChunk top;
    if (!DescendChunk64(m_file, top, nullptr) || !IsOvvId(top.id, kOvvTopList) || !IsOvvId(top.formType, kOvvForm))
        return win::E_FAIL;
    uint8_t header[kOvvHeaderRecordBytes];
    StoreOvvHeader(m_header, header);
    bool written = false;
    OvvChunk child;
    while (DescendChunk64(m_file, child, &top)) {
        if (IsOvvId(child.id, kOvvHeaderChunk)) {
            // Limited to the size of the chunk found, so that a shorter one does not let the
            // record run into the chunk behind it.
            if (!WriteOvvBytes(m_file, header, std::min(child.size, kOvvHeaderRecordBytes)))
                return win::E_FAIL;
            written = true;
        }
    }
    return written ? win::S_OK : win::E_FAIL;
}

void CJpegVideoExport::DropSlotsForFrameTable()
{
    // The frame table takes 16 + 8 x (slots + 1) bytes: give up the most
    // recent slots until it fits in the room they leave.
    uint64_t const end = m_currentOffset;
    std::lock_guard lock(m_offsetsLock);
    // The first pass drops a slot in any case, as the last offset equals the end and leaves no
    // room. With offsets 1000, 5000, 9000 and 13000, dropping one of the 3 slots leaves 4000
    // bytes, enough for 16 + 8 x 3 = 40. The first slot is kept whatever its size.
    while (m_slotCount > 1 && m_offsets.size() > 2
           && end - m_offsets.back() < kOvvChunkHeaderBytes + 8 * (m_slotCount + 1)) {
        m_offsets.pop_back();
        --m_slotCount;
    }
    m_currentOffset = m_offsets.back();
}

win::HRESULT CJpegVideoExport::Close()
{
    if (!(m_stateFlags & kOpen))
        return win::E_FAIL;
    // A failure is remembered while the later steps still run, so that the files are closed and
    // the temporary file is either placed or removed.
    win::HRESULT result = win::S_OK;
    if (m_writeFailed && m_slotCount > 1)
        DropSlotsForFrameTable();
    if (!SeekOvv(m_file, m_currentOffset) || !AscendList64(m_file, m_frameList))
        result = win::E_FAIL;
    if (WriteFrameTable() != win::S_OK)
        result = win::E_FAIL;
    // Taken before the outer list is closed and the header rewritten, since the cut below needs
    // the end of the table and not a later file position.
    int64_t const tableEnd = TellOvv(m_file);
    if (!AscendList64(m_file, m_topList))
        result = win::E_FAIL;
    if (RewriteHeader() != win::S_OK)
        result = win::E_FAIL;
    m_stateFlags &= ~uint32_t(kOpen);
    // After a failed write, bytes of dropped or partly written frames can lie behind the table;
    // they are cut off.
    if (m_writeFailed && (tableEnd < 0 || ::ftruncate(m_file, off_t(tableEnd)) != 0))
        result = win::E_FAIL;
    CloseFiles();
    if (result == win::S_OK) {
        if (!ReplaceWithTemporary(m_temporaryName, m_fileName))
            result = win::E_FAIL;
    } else {
        std::error_code error;
        std::filesystem::remove(m_temporaryName, error);
    }
    m_temporaryName.clear();
    if (m_audio && !m_noAudio) {
        std::string wave;
        GetACMExportFileName(m_audio, &wave);
        win::HRESULT const audio = m_audio->Close();
        if (result == win::S_OK)
            result = audio;
        // Format tag 1 is PCM; sound in another format gets no project beside it.
        if (audio == win::S_OK && m_audio->TargetFormat().wFormatTag == 1)
            WriteSoundtrackProjekt(wave);
    }
    return result;
}

void CJpegVideoExport::WriteSoundtrackProjekt(const std::string& wave) const
{
    // An HD project beside the sound that names the video, so that the
    // sound opens as the soundtrack of this video.
    ProjektInfo* project = OpenPreviewProjekt(wave, false);
    if (!project)
        return;
    // Written in the export's private folder, the video is read from where
    // the export places it.
    std::string const video = PlacedPathOf(m_fileName.string());
    // Clearing the field and copying at most its size less one keeps the closing zero; a longer
    // path is cut.
    std::memset(project->soundtrackPath, 0, sizeof project->soundtrackPath);
    std::memcpy(project->soundtrackPath, video.data(), std::min(video.size(), sizeof project->soundtrackPath - 1));
    project->projektFlags |= kProjektHoldsSoundtrack | kProjektUserFiles;
    std::string hdp = wave;
    SetExtHDP(hdp, true);
    if (win::HMMIO file = MioOpen(hdp, win::MMIO_CREATE | win::MMIO_READWRITE, true)) {
        // The read-only flag is lifted for the write alone and then put back.
        int32_t const flags = project->projektFlags;
        project->projektFlags &= ~kProjektReadOnly;
        WriteHDProjekt(project, hdp, file, 0);
        project->projektFlags = flags;
        MioClose(file);
    }
    Editing().CloseProjekt(project);
}

// May run repeatedly, as Configure, a failed Open, Close and the destructor call it: the
// descriptor becomes -1, so it is not closed twice. The temporary file stays on disk for the
// caller to place or remove.
void CJpegVideoExport::CloseFiles()
{
    FreeJpegCodecState(m_codec);
    {
        std::lock_guard lock(m_offsetsLock);
        m_offsets.clear();
        m_offsets.shrink_to_fit();
    }
    if (m_file >= 0)
        ::close(m_file);
    m_file = -1;
    m_currentOffset = 0;
}

} // namespace vistrel
