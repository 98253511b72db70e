/*
 * Drives an export from the mixed sound to the finished files. ExportRenderLoop mixes the range
 * into a temporary wave file, opens the writer, and then for each video frame cuts a block of
 * audio, converts its rate if needed and passes it with the frame's time to WriteExportFrame,
 * which copies or composes the picture and writes both. When a part has grown past the size limit,
 * WriteExportFrame closes it and opens the next one itself. The functions share `s_writing`, so
 * two exports must not run at once, and frames can be written only after OpenExportWriter
 * succeeded.
 */
#include "media/export/ExportRenderLoop.h"

#include "platform/Clock.h"

#include "audio/Mixdown.h"
#include "audio/PlaybackControl.h"
#include "audio/PlaybackUnit.h"
#include "audio/ProjectOutput.h"
#include "editing/Snapping.h"
#include "editing/TimeFormats.h"
#include "engine/core/Paths.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "imaging/VideoProjects.h"
#include "imaging/VideoReader.h"
#include "engine/samples/VPointer.h"
#include "engine/services/VideoService.h"
#include "imaging/Scaling.h"
#include "imaging/ShrinkCopies.h"
#include "media/export/ExportFramePool.h"
#include "media/export/ExportRateConverter.h"
#include "media/export/ExportRepaintThrottle.h"
#include "media/export/ExportObjectChecks.h"
#include "media/export/ExportStaging.h"
#include "media/export/SmartCopier.h"
#include "media/export/Yuy2Scaling.h"
#include "media/export/PostExportCommand.h"
#include "media/readers/FrameHelpers.h"
#include "platform/ByteOrder.h"
#include "platform/ui/EventPump.h"
#include "platform/ui/KeyTracker.h"
#include "resources/StringTable.h"
#include "video/FrameRenderer.h"
#include "video/RenderServices.h"
#include "video/SourcePosition.h"
#include "video/VideoFields.h"

#include <QApplication>
#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <vector>

namespace vistrel {

namespace {

    constexpr int32_t kTextMixdown = 1881;
    // The first character sits in the lowest byte, so the little-endian value reads YUY2 in
    // memory.
    constexpr win::DWORD kFourCCYuy2 = win::DWORD('Y') | win::DWORD('U') << 8 | win::DWORD('Y') << 16
        | win::DWORD('2') << 24;

    // The state of the export writing; one export at a time.
    struct ExportWriting {
        // Bytes the writer reported for the current part; compared with the job's size limit and
        // set back to 0 at a split.
        uint64_t runningLength = 0;
        // Set by WriteExportFrame for the frame that ends a part, and read afterwards by the loop
        // to restart its frame number.
        int32_t splitRequest = 0;
        // Number of the current part, 1 for the first. Above 1 it also tells OpenExportWriter that
        // it is reopening after a split.
        uint32_t splitCounter = 1;
        // Sample position from which the block lengths of the current part are counted.
        int32_t audioBase = 0;
        // Owned here. Its header describes the frames the writer was opened for, and
        // WriteExportFrame takes the output size from it.
        PackedDIB* exportFrame = nullptr;
        ExportStaging staging;
        std::vector<std::string> parts; ///< files of this output, in order
        int lastCommand = -1;
        bool openedYuy2 = false; ///< the writer took YUY2 frames at its open
        int64_t directFrames = 0; ///< frames copied directly from a DV source in this loop
        bool cancelled = false; ///< the user stopped the last loop
    };
    ExportWriting s_writing;

    int32_t Stride(int32_t width, int32_t bits) { return int32_t(DIBRowStride(width, bits)); }

    void WriteHeader(PackedDIB* dib, int32_t width, int32_t height, int32_t bits, uint32_t compression,
        uint32_t imageSize)
    {
        std::memset(dib, 0, 40);
        StoreLe32(dib, 40);
        StoreLe32(dib + 4, uint32_t(width));
        // A positive height means that the rows are stored bottom-up, which FieldFirstRow relies
        // on.
        StoreLe32(dib + 8, uint32_t(height));
        StoreLe16(dib + 12, 1);
        StoreLe16(dib + 14, uint16_t(bits));
        StoreLe32(dib + 16, compression);
        StoreLe32(dib + 20, imageSize);
    }

    FrameBuffers BuffersOf(const VideoExportJob& job)
    {
        // Just pointers are passed on, so the renderer works in the job's own memory, which must
        // stay allocated for the whole export.
        FrameBuffers b;
        b.bufferSize = job.size24;
        b.frame = job.frame24;
        b.layer = job.work24a;
        b.transition = job.work24b;
        b.maskSize = job.size8;
        b.mask = job.mask8;
        return b;
    }

    // Whether the composed frame is already what the writer takes: the
    // same header as the export frame (24 bits, the size the writer was
    // opened with) and rows without padding, so that copying it over would
    // give the same bytes. Then it goes to the writer as it is.
    bool IsWriterFrame(const PackedDIB* composed, const PackedDIB* exportFrame)
    {
        // At 720 pixels a row has 2160 bytes, a multiple of four, and passes; at 722 the 2166
        // bytes are padded to 2168, and the frame has to take the copying path.
        return DIBBitCount(exportFrame) == 24 && DIBCompression(exportFrame) == win::BI_RGB
            && DIBRowStride(DIBWidth(exportFrame), 24) == 3 * int64_t(DIBWidth(exportFrame))
            && std::memcmp(composed, exportFrame, 40) == 0;
    }

    bool MonoOutput() { return (Settings().Flags & kFlagMonoOutput) != 0; }

    constexpr uint32_t kLoopSourceDv = 8;

    // A frame of an untouched DV source, taken as its reader holds it
    // instead of being composed: the only object giving the picture at
    // `time` is a video, unchanged there, whose source is DV not larger than
    // the output. `direct` tells whether that holds; the frame is null when
    // the reader gave none (then no picture is written for this frame).
    // A YUY2 frame of another size is scaled into the job's YUY2 buffer; it
    // is taken only when the writer took YUY2 frames at its open. A 24-bit
    // frame of another size is composed instead.
    PackedDIB* DirectDvFrame(const VideoExportJob& job, int32_t time, int32_t width, int32_t height, bool& direct)
    {
        direct = false;
        ProjektInfo* project = job.project;
        int32_t count = 0;
        PlayListEntry* object = FindVideoObjectsAt(project, time, &count);
        // Several objects would have to be mixed and a modified one rendered, so both cases leave
        // `direct` false, which sends the caller to composing.
        if (count != 1 || !(SourceKind(object) & kSampleVideo) || ObjectModifiedAt(project, object, time))
            return nullptr;
        VideoFrameReader* reader = ProjektVideoReader(object->sourceProjekt);
        VideoReaderInfo source;
        if (!reader || !reader->GetInfo(source) || source.kind != kLoopSourceDv || source.width > width
            || source.height > height)
            return nullptr;
        // The reader is asked in milliseconds of its source, so the project time is first turned
        // into a position in the object's source and then into milliseconds.
        auto const ms = int64_t(ProjektSamplesToMs(project, ObjectSourcePosition(object, time)));
        PackedDIB* frame = reader->GetFrameAsHeld(ms);
        if (!frame) {
            direct = true;
            return nullptr;
        }
        bool const sameSize = DIBWidth(frame) == width && DIBHeight(frame) == height;
        if (DIBBitCount(frame) == 16 && DIBCompression(frame) == kFourCCYuy2) {
            if (!s_writing.openedYuy2)
                return nullptr;
            if (!sameSize) {
                // OpenExportWriter gave frameYuy2 a header of the output size. From here on the
                // frame lies in the job's buffer and no longer in the reader's.
                ScaleYuy2Frame(frame, job.frameYuy2);
                frame = job.frameYuy2;
            }
        } else if (DIBBitCount(frame) != 24 || !sameSize) {
            return nullptr;
        }
        direct = true;
        return frame;
    }

    // The mixed sound of the range, read back block by block; past its end
    // the blocks are silent.
    class MixedSound {
    public:
        ~MixedSound() { Close(); }

        bool Open(const std::filesystem::path& path)
        {
            m_file = std::fopen(path.c_str(), "rb");
            if (!m_file)
                return false;
            uint8_t riff[12];
            if (std::fread(riff, 1, 12, m_file) != 12 || std::memcmp(riff, "RIFF", 4) || std::memcmp(riff + 8, "WAVE", 4))
                return false;
            uint8_t chunk[8];
            while (std::fread(chunk, 1, 8, m_file) == 8) {
                uint32_t const size = LoadLe32(chunk + 4);
                if (!std::memcmp(chunk, "data", 4)) {
                    // Four bytes make one 16-bit stereo frame. The format chunk is passed over
                    // unread, so the file must have been mixed in that form.
                    m_left = size / 4;
                    return true;
                }
                // RIFF chunks are padded to an even length: after a chunk of 35 bytes, 36 are
                // skipped. Without this the next chunk name would be read one byte off.
                if (std::fseek(m_file, long(size + (size & 1)), SEEK_CUR) != 0)
                    return false;
            }
            return false;
        }

        /// Fills `frames` stereo frames; the count that came from the mix.
        int32_t Read(int16_t* out, int32_t frames)
        {
            int32_t got = 0;
            if (m_file && m_left > 0) {
                // Limited to the rest of the data chunk, so that bytes stored behind it are not
                // taken for sound.
                int32_t const want = int32_t(std::min<int64_t>(frames, m_left));
                std::vector<uint8_t> bytes(size_t(want) * 4);
                got = int32_t(std::fread(bytes.data(), 4, size_t(want), m_file));
                for (int32_t i = 0; i < 2 * got; ++i)
                    out[i] = int16_t(LoadLe16(bytes.data() + 2 * i));
                m_left -= got;
            }
            // Whatever the file did not give is zeroed, so the caller can use the whole block even
            // when `got` is 0.
            std::fill(out + 2 * got, out + 2 * frames, int16_t(0));
            return got;
        }

        void Close()
        {
            if (m_file)
                std::fclose(m_file);
            m_file = nullptr;
        }

    private:
        std::FILE* m_file = nullptr;
        int64_t m_left = 0;
    };

    // What the loop changes outside itself, put back on every way out.
    struct SavedExportState {
        // Must be constructed before the loop changes the frame rate or the marked range, as it
        // takes the values to put back from there.
        explicit SavedExportState(ProjektInfo* p)
            : project(p)
            , markedRange(p->markedRange)
            , frameRate(Video().ProgramFrameRate())
        {
        }
        ~SavedExportState()
        {
            Video().SetProgramFrameRate(frameRate);
            SetExportRendering(false);
            // The smoothed copies of shrunk photos are the export's alone.
            ForgetShrinkCopies();
            project->markedRange = markedRange;
            // Each frame written showed its time in the transport: it shows
            // the play cursor again.
            RenderHostService().UpdateTransportDisplay(project, markedRange.start);
            // The loop declares its MixedSound after this object, so the wave file is closed
            // before its folder is removed.
            RemovePrivateTempFolder(scratch);
            DiscardExportStaging(s_writing.staging);
        }
        ProjektInfo* project;
        BlockRange markedRange;
        double frameRate;
        std::filesystem::path scratch;
    };

    // Pairs the start and end of the progress display on every way out of the loop. Without a
    // callback the status bar is used. The override cursor has to be paired as well, since Qt
    // keeps those on a stack.
    class Progress {
    public:
        Progress(IOVUserInterfaceCallback* callback, int32_t total)
            : m_callback(callback)
        {
            if (m_callback)
                m_callback->BeginProgress(res::StringOrError(kTextMixdown).c_str(), 0, total);
            else
                StartProgress(0, total, kTextMixdown, 0, 0);
            QApplication::setOverrideCursor(Qt::WaitCursor);
        }
        ~Progress()
        {
            if (m_callback)
                m_callback->EndProgress();
            else
                EndProgress();
            QApplication::restoreOverrideCursor();
        }
        // A callback hears every frame; the status bar's mark is drawn a few
        // times a second, as more would only repaint the bar for every frame.
        void Set(int32_t position)
        {
            if (m_callback) {
                m_callback->SetProgress(position);
                return;
            }
            // The program's clock; one set back does not hold the mark.
            int64_t const now = ClockMillisecondsSince1970();
            if (m_shown && now >= m_lastShown && now - m_lastShown < kProgressInterval.count())
                return;
            ShowProgress(position);
            m_shown = true;
            m_lastShown = now;
        }

    private:
        static constexpr std::chrono::milliseconds kProgressInterval { 100 };
        IOVUserInterfaceCallback* m_callback;
        bool m_shown = false;
        int64_t m_lastShown = 0; ///< ClockMillisecondsSince1970
    };

    void RunPostExportCommands(const std::vector<std::string>& files)
    {
        std::string const command = Settings().ExternAVIEncoderPath.substr(0, 259);
        for (const auto& file : files) {
            std::vector<std::string> const arguments = BuildPostExportArguments(command, file);
            // Each file replaces the result of the one before, so after three parts
            // ExportLastCommandProcess returns what was started for the third.
            s_writing.lastCommand = int(StartPostExportCommand(arguments));
        }
    }

} // namespace

// The 40-byte header plus rows rounded up to four bytes: 720 x 576 needs 2160 x 576 + 40 = 1244200
// bytes. OpenExportWriter refuses a job whose 24-bit size is smaller.
int32_t ExportBuffer24Bytes(int32_t width, int32_t height) { return Stride(width, 24) * height + 40; }
int32_t ExportBuffer8Bytes(int32_t width, int32_t height) { return Stride(width, 8) * height + 40; }
int32_t ExportBufferYuy2Bytes(int32_t width, int32_t height) { return Stride(width, 16) * height + 40; }

int ExportLastCommandProcess() { return s_writing.lastCommand; }

bool ExportCancelledByUser() { return s_writing.cancelled; }

int64_t ExportDirectCopiedFrames() { return s_writing.directFrames; }

// Derives the next part's name from the current one by exchanging the number at its end: counter 2
// turns film into film_2, counter 3 cuts the _2 off and gives film_3. Nothing is cut at counter 2,
// so a first name that already ends in _1 keeps it and becomes film_1_2.
std::string SplitPartName(const std::string& previous, uint32_t counter)
{
    PathParts parts = SplitPath(previous);
    if (counter > 2) {
        std::string const suffix = "_" + std::to_string(counter - 1);
        if (parts.name.size() >= suffix.size()
            && parts.name.compare(parts.name.size() - suffix.size(), suffix.size(), suffix) == 0)
            parts.name.resize(parts.name.size() - suffix.size());
    }
    parts.name += "_" + std::to_string(counter);
    return MakePath(parts);
}

// Keeps the left channel and drops the right; the two are not mixed. It works in place because the
// write index never runs ahead of the read index. `count` is in pairs, so the buffer must hold 2 x
// `count` samples, of which the first `count` are the result.
void StereoToMono(int16_t* samples, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        samples[i] = samples[2 * i];
}

// Called once per field, with first rows 0 and 1 in either order, so the buffer ends up with
// alternating rows from two times. Both frames must have 24 bits and the same size, as one stride
// serves both.
void CopyFieldRows(PackedDIB* fieldBuffer, const PackedDIB* frame, int32_t firstRow)
{
    std::memcpy(fieldBuffer, frame, 40);
    int64_t const stride = DIBRowStride(DIBWidth(frame), 24);
    int32_t const rows = DIBHeight(frame);
    for (int32_t row = firstRow; row < rows; row += 2)
        std::memcpy(PackedDIBPixels(fieldBuffer) + row * stride, PackedDIBPixels(frame) + row * stride,
            size_t(stride));
}

int32_t FieldFirstRow(int32_t height, bool lowerFieldFirst, int32_t field)
{
    // For 576 rows `upper` is 1: with the upper field first, field 0 takes the bitmap rows 1, 3, 5
    // and field 1 the rows 0, 2, 4. `lowerFieldFirst` swaps the two.
    int32_t const upper = (height - 1) & 1; // the bitmap row of the picture's top row, modulo 2
    return (upper ^ (lowerFieldFirst ? 1 : 0) ^ (field & 1));
}

// Prepares the job's buffers, composes a first frame and opens the writer. ExportRenderLoop calls
// it for the first part and WriteExportFrame for each later one, so whatever is done here has to
// bear repeating. Returns 0 on failure and may then leave exportFrame allocated; the loop frees
// it.
int32_t OpenExportWriter(VideoExportJob* job)
{
    if (!job || !job->project || !job->fileName || !job->writer)
        return 0;
    ProjektInfo* project = job->project;
    IOVVideoExport* writer = job->writer;
    ExportVideoInfo info;
    writer->GetFormats(&info, nullptr, nullptr);
    int const channels = MonoOutput() ? 1 : 2;
    WAVEFORMATEX pcm;
    pcm.wFormatTag = 1;
    pcm.nChannels = uint16_t(channels);
    pcm.nSamplesPerSec = uint32_t(project->rate);
    pcm.wBitsPerSample = 16;
    pcm.nBlockAlign = uint16_t(2 * channels);
    pcm.nAvgBytesPerSec = pcm.nSamplesPerSec * pcm.nBlockAlign;
    pcm.cbSize = 0;
    writer->SetAudioFormat(job->audioFormat ? job->audioFormat : &pcm, 0);

    bool const splitting = s_writing.splitCounter > 1;
    SetExportRendering(!splitting);
    if (!job->frame24 || !job->mask8 || !job->work24a || !job->work24b || !job->frameYuy2)
        return 0;
    // The mask and YUY2 buffers must have been allocated for this size too, since the headers
    // written below describe it.
    int32_t const width = info.frameRect.right - info.frameRect.left;
    int32_t const height = info.frameRect.bottom - info.frameRect.top;
    if (width <= 0 || height <= 0 || ExportBuffer24Bytes(width, height) > job->size24)
        return 0;

    std::memset(job->frame24, 0, size_t(job->size24));
    WriteHeader(job->frame24, width, height, 24, win::BI_RGB, uint32_t(Stride(width, 24) * height));
    // Copies header and black rows together, so both work buffers describe the same size as the
    // frame.
    std::memcpy(job->work24a, job->frame24, size_t(job->size24));
    std::memcpy(job->work24b, job->frame24, size_t(job->size24));
    std::memset(job->mask8, 0, size_t(job->size8));
    WriteHeader(job->mask8, width, height, 8, win::BI_RGB, uint32_t(Stride(width, 8) * height));
    std::memset(job->frameYuy2, 0, size_t(job->sizeYuy2));
    WriteHeader(job->frameYuy2, width, height, 16, kFourCCYuy2, uint32_t(Stride(width, 16) * height));

    win::RECT const rect { 0, 0, width, height };
    // A project that cannot be rendered fails here, before the writer is opened. After a split
    // markedRange.start is the time of the frame that ended the last part.
    PackedDIB* composed = ComposeFrame(project, project->markedRange.start, nullptr, rect, BuffersOf(*job), nullptr);
    SetExportRendering(true);
    if (!composed)
        return 0;

    if (s_writing.exportFrame)
        FreePackedDIB(s_writing.exportFrame, kMemVideoCache);
    s_writing.exportFrame = nullptr;
    if (!AllocPackedDIB(s_writing.exportFrame, width, height, 24, kMemVideoCache))
        return 0;
    StretchDIBTo24(composed, s_writing.exportFrame, 0, 0, width, height);

    // Open is given the project's PCM format even when the job brings an audio format of its own;
    // that one went to SetAudioFormat above.
    const WAVEFORMATEX* audio = (job->flags & kJobNoAudio) ? nullptr : &pcm;
    // No writer offers an open for copying a source directly, so a copier
    // never takes part.
    job->flags &= ~kJobCopier;

    // job->fileName keeps the final name, which the list of parts and the next split name are made
    // from; just the writer is sent to the staged path.
    std::string const staged = s_writing.staging.folder.empty()
        ? std::string(job->fileName)
        : StagedPathOf(s_writing.staging, job->fileName);
    // Cut to whole samples: 48000 Hz at 29.97 frames per second gives 1601, while the loop itself
    // goes on with the fraction.
    int64_t const samplesPerFrame = int64_t(double(project->rate) / info.framesPerSecond);
    win::BITMAPINFOHEADER yuy2 = PictureHeader(s_writing.exportFrame);
    yuy2.biBitCount = 16;
    yuy2.biCompression = kFourCCYuy2;
    yuy2.biSizeImage = win::DWORD(width) * win::DWORD(height) * 2;
    // YUY2 is offered first, and a writer that refuses it is asked again with 24-bit frames. The
    // answer is taken anew for each part, as DirectDvFrame depends on it.
    s_writing.openedYuy2 = writer->Open(staged.c_str(), &yuy2, samplesPerFrame, audio, job->pass) == win::S_OK;
    if (s_writing.openedYuy2)
        return 1;
    win::BITMAPINFOHEADER const rgb = PictureHeader(s_writing.exportFrame);
    if (writer->Open(staged.c_str(), &rgb, samplesPerFrame, audio, job->pass) != win::S_OK)
        return 0;
    if (job->settingsSizeOut && job->settingsDataOut) {
        // Asked twice: the first call tells the size, the second fills the memory. The array then
        // belongs to whoever receives settingsDataOut and has to be freed with delete[].
        ExportSettingsBlob blob;
        writer->GetFormats(nullptr, nullptr, &blob);
        auto* data = new uint8_t[size_t(std::max(blob.size, 0))];
        blob.data = data;
        writer->GetFormats(nullptr, nullptr, &blob);
        *job->settingsSizeOut = blob.size;
        *job->settingsDataOut = data;
    }
    return 1;
}

// Writes one picture with its audio and then opens a new part if one is due. The loop treats a
// result of 0 as an abort. Mono output changes `samples` in place, and a split changes
// job->fileName, markedRange.start and the audio base.
int32_t WriteExportFrame(VideoExportJob* job, int16_t* samples, int32_t count, int32_t frameInFile,
    int64_t audioPosition, int32_t frameTime, int32_t channels)
{
    if (!job || !job->project || !job->fileName || !job->writer || !s_writing.exportFrame)
        return 0;
    ProjektInfo* project = job->project;
    IOVVideoExport* writer = job->writer;
    ExportVideoInfo info;
    writer->GetFormats(&info, nullptr, nullptr);
    // Decided from the bytes written before this frame, which still goes into the old part. With a
    // limit of 1000 and 400 bytes per frame, the third frame brings the total to 1200, the fourth
    // sees it, is written as well, and then the part ends.
    s_writing.splitRequest = s_writing.runningLength > job->sizeLimit ? 1 : 0;

    int32_t const width = DIBWidth(s_writing.exportFrame);
    int32_t const height = DIBHeight(s_writing.exportFrame);
    win::RECT const rect { 0, 0, width, height };
    int32_t bytes = 0;
    bool direct = false;
    PackedDIB* copied = DirectDvFrame(*job, frameTime, width, height, direct);
    if (direct) {
        // A null frame skips just the picture; the sound below is still written, so its course has
        // no gap.
        if (copied) {
            if (writer->WriteVideoFrame(kTimeFormatFrameOrSample, frameInFile, copied, &bytes) != win::S_OK)
                return 0;
            s_writing.runningLength += uint32_t(std::max(bytes, 0));
            ++s_writing.directFrames;
        }
    } else {
        int32_t const fields = job->fieldBuffer ? 2 : 1;
        // Half a frame in samples, the distance between the two fields: 960 at 48000 Hz and 25
        // frames per second. With one field `i` stays 0 and the step has no effect.
        int32_t const fieldStep = RoundToLong(double(project->rate) / (2.0 * info.framesPerSecond), 1.0);
        const PackedDIB* frame = job->fieldBuffer ? job->fieldBuffer : s_writing.exportFrame;
        for (int32_t i = 0; i < fields; ++i) {
            int32_t const position = SnapToFieldGrid(project, frameTime + i * fieldStep, 0.5);
            PackedDIB* composed = ComposeExportFrame(project, position, rect, BuffersOf(*job));
            if (!composed)
                return 0;
            const PackedDIB* rows = composed;
            if (!IsWriterFrame(composed, s_writing.exportFrame)) {
                StretchDIBTo24(composed, s_writing.exportFrame, 0, 0, width, height);
                rows = s_writing.exportFrame;
            }
            // The rows are copied before the next field is composed, because composing works in
            // the same job buffers again.
            if (job->fieldBuffer)
                CopyFieldRows(job->fieldBuffer, rows,
                    FieldFirstRow(height, (project->projektFlags & kProjektFieldBFlag) != 0, i));
            else
                frame = rows;
        }
        if (writer->WriteVideoFrame(kTimeFormatFrameOrSample, frameInFile, frame, &bytes) != win::S_OK)
            return 0;
        s_writing.runningLength += uint32_t(std::max(bytes, 0));
    }

    if (channels == 1)
        StereoToMono(samples, count);
    if (!(job->flags & kJobNoAudio)) {
        bytes = 0;
        win::HRESULT const result = writer->WriteAudio(kTimeFormatFrameOrSample, audioPosition, samples, count, &bytes);
        s_writing.runningLength += uint32_t(std::max(bytes, 0));
        if (result != win::S_OK)
            return 0;
    }
    if (!s_writing.splitRequest)
        return 1;

    // The settings are read while the old part is still open and given to Configure after it is
    // closed, so the next part is opened with the same ones.
    s_writing.runningLength = 0;
    ExportSettingsBlob blob;
    writer->GetFormats(nullptr, nullptr, &blob);
    std::vector<uint8_t> settings(size_t(std::max(blob.size, 0)));
    blob.data = settings.data();
    if (!settings.empty())
        writer->GetFormats(nullptr, nullptr, &blob);
    // Has to come before job->fileName changes, as closing adds that name to the list of parts.
    CloseExportWriter(job, ExportEnd::Split);
    ++s_writing.splitCounter;
    std::string const next = SplitPartName(job->fileName, s_writing.splitCounter);
    // The name goes into the job's own buffer of kExportFileNameBytes, terminator included; a
    // longer one ends the export instead of running past it.
    if (next.size() + 1 > size_t(kExportFileNameBytes))
        return 0;
    std::memcpy(job->fileName, next.c_str(), next.size() + 1);
    project->markedRange.start = frameTime;
    // The next part counts from the frame after this one: at 48000 Hz, 25 frames per second and a
    // frame time of 96000 that is 97920.
    s_writing.audioBase = int32_t(double(project->rate) / info.framesPerSecond + frameTime);
    writer->Configure(project, int32_t(sizeof(ProjektInfo)), 1, 0, settings.empty() ? nullptr : &blob);
    if (job->copier) {
        job->copier->AddPiece(project);
        job->copier->SetPieceFile(job->fileName);
    }
    return OpenExportWriter(job);
}

// Closes the writer and settles its files by `end`. Split just records the part and leaves the
// staging open, so that Complete can publish once after the last part; Abort discards the staging
// and the list. The export frame is freed each time, and OpenExportWriter allocates it anew.
int32_t CloseExportWriter(VideoExportJob* job, ExportEnd end)
{
    if (!job || !job->project || !job->fileName || !job->writer)
        return 0;
    bool const show = (job->flags & kJobFinalPass) && !(job->pass & 1);
    job->writer->Close();
    if (end != ExportEnd::Abort)
        s_writing.parts.emplace_back(job->fileName);
    if (end == ExportEnd::Complete) {
        // Publishing waits until the writer is closed. If it fails, neither the external command
        // nor the writer's own result display is started.
        bool const placed = s_writing.staging.folder.empty() || PublishExportStaging(s_writing.staging);
        if (placed && show) {
            if (Settings().ExternAVIEncoderOn)
                RunPostExportCommands(s_writing.parts);
            else
                job->writer->ShowResult();
        }
        s_writing.parts.clear();
    } else if (end == ExportEnd::Abort) {
        DiscardExportStaging(s_writing.staging);
        s_writing.parts.clear();
    }
    if (s_writing.exportFrame)
        FreePackedDIB(s_writing.exportFrame, kMemVideoCache);
    s_writing.exportFrame = nullptr;
    return 1;
}

// Returns 1 when the output was finished and -1 when the export was refused, failed or was
// cancelled; ExportCancelledByUser tells the last case apart. The cancel mark and the count of
// direct frames are cleared before the checks, so even a refused call does not report old values.
int32_t ExportRenderLoop(VideoExportJob* job)
{
    s_writing.splitCounter = 1;
    s_writing.splitRequest = 0;
    s_writing.directFrames = 0;
    s_writing.cancelled = false;
    s_writing.parts.clear();
    if (!job || !job->project || !job->fileName || job->timeFormat != int32_t(kTimeFormatFrameOrSample)
        || !job->writer || ThePlaybackState().playing)
        return -1;
    ProjektInfo* project = job->project;
    ExportVideoInfo info;
    job->writer->GetFormats(&info, nullptr, nullptr);
    double const fps = info.framesPerSecond;
    if (!(fps > 0) || project->rate <= 0)
        return -1;
    // The shorter of the project's length and the requested one, both read as unsigned 32-bit
    // values.
    int64_t n = int64_t(std::min<uint64_t>(uint64_t(uint32_t(project->length)), uint64_t(uint32_t(job->length))));

    SavedExportState saved(project);
    // With a field buffer each frame is composed at two times, so the program's rate is doubled:
    // 50 for 25 frames per second.
    Video().SetProgramFrameRate(job->fieldBuffer ? 2.0 * fps : fps);

    // The sound of the range, mixed offline as playback would mix it.
    saved.scratch = CreatePrivateTempFolder();
    if (saved.scratch.empty())
        return -1;
    std::filesystem::path const mixPath = saved.scratch / "tmpwave.wav";
    // The marked range covers the exported stretch just for the mixdown and is put back right
    // after it; its start is set again once the writer is open.
    project->markedRange.start = job->start;
    project->markedRange.end = int32_t(job->start + n);
    MixedSound sound;
    if (!MixdownProjektToWave(project, mixPath.string(), int32_t(n), false, 0) || !sound.Open(mixPath))
        return -1;
    project->markedRange = saved.markedRange;

    s_writing.runningLength = 0;
    // Must come before OpenExportWriter, which takes the staged path if the folder is set.
    if (!CreateExportStaging(s_writing.staging, job->fileName))
        return -1;
    if (!OpenExportWriter(job)) {
        if (s_writing.exportFrame)
            FreePackedDIB(s_writing.exportFrame, kMemVideoCache);
        s_writing.exportFrame = nullptr;
        return -1;
    }
    // A press from before the export does not cancel it.
    (void)ui::KeyPressedSinceLastPoll(ui::VK_ESCAPE);
    SetExportRendering(true);
    project->markedRange.start = job->start;
    s_writing.audioBase = job->start;
    // Frames composed ahead on the other cores, while this thread mixes and
    // writes in order.
    ExportFramePool pool(*job, job->start, int32_t(job->start + n));

    Progress progress(job->callback, int32_t(double(n) * fps / project->rate));
    ExportRepaintThrottle repaints;
    float speed = PlaybackUnitAt(0)->speedFactor;
    if (speed == 0.0f)
        speed = 1.0f;
    // At speed 2 a stretch of 96000 samples gives 48000 samples of output. From here on positions
    // count output, and `frameTime` below multiplies by the speed to get back to project time.
    n = int64_t(double(n) / speed);
    double const samplesPerFrame = project->rate / fps;

    bool const mono = MonoOutput();
    ExportRateConverter converter;
    bool converting = false;
    if (job->audioFormat && int32_t(job->audioFormat->nSamplesPerSec) != project->rate) {
        converting = InitRateConverter(converter, project->rate, int32_t(job->audioFormat->nSamplesPerSec), fps, 16,
                         mono ? 1 : 2)
            == win::S_OK;
        if (converting)
            n = int64_t(converter.ratio * double(n));
        else
            DestroyRateConverter(converter);
    }

    // Start positions of the blocks still to be shown. mixBlock adds the position behind each full
    // block and the loop takes one per frame, so picture times follow the sound that was really
    // read.
    std::deque<int64_t> positions { job->start };
    int64_t mixed = 0;
    int64_t lastPosition = job->start;
    int32_t frameInFile = 0;
    int64_t done = 0;
    int32_t frameIndex = 0;
    bool endOfMix = false;
    bool stop = false;
    bool abort = false;
    std::vector<int16_t> block;
    std::vector<int16_t> converted;

    // Fills `block` with the next stretch of the mix, padded with silence. A short read marks the
    // end of the mix; after that the file is not read again and no further position is queued.
    auto mixBlock = [&](int32_t frames) {
        block.assign(size_t(std::max(frames, 0)) * 2, 0);
        if (frames <= 0)
            return;
        int32_t const got = endOfMix ? 0 : sound.Read(block.data(), frames);
        if (got < frames)
            endOfMix = true;
        mixed += got;
        if (got > 0 && !endOfMix)
            positions.push_back(job->start + mixed);
    };

    // A remainder of a single pair does not get a frame of its own.
    while (!stop && n - done > 1) {
        // The request is still set from the frame that ended the last part, and WriteExportFrame
        // clears it on its next call, so the frame number restarts exactly once per split.
        if (s_writing.splitRequest)
            frameInFile = 0;
        int64_t p = lastPosition;
        if (!positions.empty()) {
            p = positions.front();
            positions.pop_front();
        }
        lastPosition = p;
        // Rounds like FrameBlockLength, but counted within the current part: at 48000 Hz and 25
        // frames per second the third frame has p - audioBase = 3840 and gets 5760 - 3840 = 1920
        // samples.
        int32_t const blockFrames
            = int32_t((frameInFile + 1) * samplesPerFrame - double(p - s_writing.audioBase) + 0.5);
        progress.Set(frameIndex++);

        // The converter's surplus may already fill this frame. Then nothing is mixed, and the feed
        // below is left out as well, since it fails on a complete frame.
        if (!converting || !RateConverterFrameData(converter))
            mixBlock(blockFrames);
        double const timeSource = speed != 1.0f ? double(p) * speed : double(p);
        int32_t const frameTime = SnapToTimeGrid(*project, int32_t(timeSource), 0.5);
        ComposeExportFramesAhead(*job, p, samplesPerFrame, speed, pool.Window());

        const int16_t* audio = block.data();
        int32_t count = blockFrames;
        if (converting) {
            win::HRESULT fed = RateConverterFrameData(converter)
                ? 0
                : FeedRateConverter(converter, block.data(), int32_t(block.size() * 2));
            // One input block can fall short of the frame, so blocks of the same length follow
            // until it is full. Past the end of the mix they are silent, which still completes the
            // frame.
            while (fed == 1) {
                mixBlock(blockFrames);
                fed = FeedRateConverter(converter, block.data(), int32_t(block.size() * 2));
            }
            if (fed < 0)
                stop = true;
            count = RateConverterFrameLength(converter);
            const int16_t* data = RateConverterFrameData(converter);
            // Copied out because WriteExportFrame wants a buffer it may change, while the
            // converter hands out its own as const.
            converted.assign(data ? data : block.data(), (data ? data : block.data()) + 2 * size_t(std::max(count, 0)));
            audio = converted.data();
        }
        if (stop)
            break;
        if (count > 0 && audio) {
            std::vector<int16_t>& buffer = converting ? converted : block;
            if (!WriteExportFrame(job, buffer.data(), count, frameInFile, s_writing.audioBase + done, frameTime,
                    mono ? 1 : 2)) {
                abort = true;
                break;
            }
            ++frameInFile;
        } else {
            // `stop` ends the loop with the output kept and closed as complete; `abort` is what
            // discards it.
            stop = true;
        }
        if (converting) {
            // Comes after the frame was written and before `done` is read, as this is the step
            // that adds the frame's length to totalOut.
            ConsumeRateConverterFrame(converter);
            done = converter.totalOut;
        } else {
            done += blockFrames;
        }

        // Let waiting events through: the progress moves and Escape reaches
        // the key tracker.
        repaints.Tick();
        ui::PumpEvents();
        bool const cancelled = job->callback && job->callback->IsCancelled() != 0;
        // Escape counts just while a window of the program is in front. The key is polled first,
        // so a press made elsewhere is used up and does not cancel later.
        bool const escape = ui::KeyPressedSinceLastPoll(ui::VK_ESCAPE) && IsOwnWindowForeground();
        if (cancelled || escape) {
            abort = true;
            s_writing.cancelled = true;
            break;
        }
    }

    // Also right when no rate was converted: the record's pointers are then still null.
    DestroyRateConverter(converter);
    sound.Close();
    // An abort after several parts drops them all, as the staging they were written to is
    // discarded as a whole.
    CloseExportWriter(job, abort ? ExportEnd::Abort : ExportEnd::Complete);
    if (job->copier)
        job->copier->AddPiece(project);
    return abort ? -1 : 1;
}

} // namespace vistrel
