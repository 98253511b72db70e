/*
 * Walks a slideshow frame by frame, groups the frames into copied and rendered runs, and offers
 * the result as a list of pieces beside one sound mix. RenderChangedScenes sets up the writer and
 * owns the sequence; Run mixes the sound first and then builds the pieces. Each run is recorded by
 * MakePiece when the next one begins, and a changed run is then rendered by RenderPiece, whose
 * frame progress comes back through SetProgress. Positions are kept in project samples and become
 * milliseconds only when the list is read.
 */
#include "media/export/SmartVideoExport.h"

#include "audio/Mixdown.h"
#include "audio/PlaybackControl.h"
#include "audio/PlaybackUnit.h"
#include "audio/ProjectOutput.h"
#include "editing/ArrangementQueries.h"
#include "editing/DocumentCommands.h"
#include "editing/TimeFormats.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/VPointer.h"
#include "imaging/PictureProjects.h"
#include "imaging/VideoProjects.h"
#include "media/export/ExportJobBuffers.h"
#include "media/export/ExportObjectChecks.h"
#include "media/export/ExportRenderLoop.h"
#include "media/export/ExportStaging.h"
#include "media/writers/ExportSizeLimit.h"
#include "video/VideoFields.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace vistrel {

namespace {

    constexpr int32_t kSmartExportFrameModeFlags = 0x8000 | 0x10000 | 0x20000;
    constexpr int32_t kWriterFlagsOption = 0x400000;

    void SetFileName(ExportListItem& item, const std::string& name)
    {
        // Clearing the whole field first and copying one byte less than its size keeps the name
        // terminated; a longer name is cut.
        std::memset(item.fileName, 0, sizeof item.fileName);
        std::strncpy(item.fileName, name.c_str(), sizeof item.fileName - 1);
    }

} // namespace

CSmartVideoExport::CSmartVideoExport(ProjektInfo* project, IOVVideoExport* writer, int32_t start, int32_t length)
    : m_project(project)
    , m_writer(writer)
{
    if (project) {
        m_start = start == -1 ? project->markedRange.start : start;
        m_length = length == -1 ? double(project->markedRange.end) - project->markedRange.start : length;
    }
    ExportVideoInfo info;
    if (writer && project && project->rate > 0 && writer->GetFormats(&info, nullptr, nullptr) == win::S_OK
        && info.framesPerSecond > 0)
        m_samplesPerFrame = project->rate / info.framesPerSecond;
    if (m_samplesPerFrame > 0) {
        // The grid is the whole part of the frame length. At 44100 samples and 25 frames per
        // second it is 1764, so a start of 5000 becomes 3528 and a length of 10000 becomes 8820.
        auto const frame = int64_t(m_samplesPerFrame);
        if (frame > 0) {
            m_start = double(int64_t(m_start) - int64_t(m_start) % frame);
            m_length = double(int64_t(m_length) - int64_t(m_length) % frame);
        }
    }
    m_folder = CreatePrivateTempFolder();
    // Without a folder the mix name stays empty, which makes MixAudio and therefore Run fail
    // before anything is rendered.
    if (!m_folder.empty())
        m_mixName = m_folder / "tmpwave.wav";
}

CSmartVideoExport::~CSmartVideoExport()
{
    std::error_code error;
    if (!m_mixName.empty())
        std::filesystem::remove(m_mixName, error);
    // Copied pieces carry sourceStream 1 and name the user's own source file, which must survive;
    // only files rendered into the private folder are deleted here.
    for (const Piece& piece : m_pieces)
        if (piece.item.sourceStream == 0 && piece.item.fileName[0])
            std::filesystem::remove(piece.item.fileName, error);
    RemovePrivateTempFolder(m_folder);
}

int32_t CSmartVideoExport::Run() { return MixAudio() && BuildPieces() ? 1 : 0; }

int32_t CSmartVideoExport::MixAudio()
{
    if (!m_project || m_mixName.empty())
        return 0;
    // The project's marked range is borrowed for the mixdown and put back whether or not the mix
    // succeeded, so the user's own range is kept.
    BlockRange const saved = m_project->markedRange;
    m_project->markedRange.start = int32_t(m_start);
    m_project->markedRange.end = int32_t(m_start + m_length);
    bool const mono = (Settings().Flags & kFlagMonoOutput) != 0;
    int32_t const mixed = MixdownProjektToWave(m_project, m_mixName.string(), int32_t(m_length), mono, 0);
    m_project->markedRange = saved;
    return mixed ? 1 : 0;
}

int32_t CSmartVideoExport::BuildPieces()
{
    m_progressBase = int32_t(m_start);
    StartProgress(int64_t(m_start), int64_t(m_start + m_length), kTextRenderingChangedScenes, 0, 0);
    m_progressOn = 1;
    // The walk advances by this value, so a step of 0, left when the writer gave no frame rate,
    // would never reach the end.
    if (m_samplesPerFrame < 1.0 || !m_writer) {
        EndProgress();
        return 0;
    }
    double const end = m_start + m_length;
    State previous = State::None;
    PlayListEntry* previousObject = nullptr;
    double pieceStart = m_start;
    bool firstBoundary = true;
    int32_t rendered = 0;
    // The loop has no end condition of its own: it takes one step at or past the end, where the
    // last open run is closed, and then breaks. An empty range gives no pieces and counts as
    // success.
    for (double t = m_start;; t += m_samplesPerFrame) {
        State state = State::None;
        PlayListEntry* object = nullptr;
        bool const inside = t < end;
        if (inside) {
            int32_t count = 0;
            object = FindVideoObjectsAt(m_project, int32_t(t), &count);
            // The later tests run only when exactly one object is active, so they never see the
            // result of an empty or crowded position.
            bool const copy = count == 1 && (SourceKind(object) & kSampleVideo)
                && !ObjectModifiedAt(m_project, object, int64_t(t)) && SourceCopyable(m_project, object, m_writer);
            state = copy ? State::Copy : State::Render;
            if (!copy)
                object = nullptr;
            ++(copy ? m_copiedFrames : m_renderedFrames);
        }
        // Two neighbouring copy runs are kept apart when the object changes, while rendered frames
        // join whatever they show. Frames of clip A, A, B and then two changed ones give three
        // pieces: two frames of A, one of B, two rendered.
        bool const boundary = !inside || state != previous || (state == State::Copy && object != previousObject);
        if (!boundary) {
            if (state == State::Copy) {
                m_progressBase = int32_t(t);
                ShowProgress(m_progressBase);
            }
            continue;
        }
        // The first frame always differs from State::None and only opens a run; there is nothing
        // to close yet.
        if (firstBoundary) {
            firstBoundary = false;
        } else {
            // Frame steps can be fractional and overshoot the end, so the last piece is cut to the
            // range.
            double const pieceEnd = std::min(t, end);
            MakePiece(previous, pieceStart, pieceEnd, previousObject);
            if (previous == State::Render) {
                // A rendered run adds exactly one entry, so the last one is it. The reference
                // stays good because RenderPiece does not add to the list.
                Piece& piece = m_pieces.back();
                // From the second rendered piece on, the writer is configured with the settings
                // captured from the first, so that the pieces match.
                if (m_haveSettings) {
                    ExportSettingsBlob blob { m_settings.data(), int32_t(m_settings.size()) };
                    m_writer->Configure(m_project, int32_t(sizeof(ProjektInfo)), 1, 0, &blob);
                }
                if (!RenderPiece(piece, rendered++, pieceStart, pieceEnd)) {
                    EndProgress();
                    return 0;
                }
            }
            // The base moves to the start of the run now opening, because SetProgress adds the
            // frames of the next render to it.
            m_progressBase = int32_t(t);
            ShowProgress(m_progressBase);
        }
        if (!inside)
            break;
        pieceStart = t;
        previous = state;
        previousObject = object;
    }
    EndProgress();
    return 1;
}

void CSmartVideoExport::MakePiece(State state, double start, double end, PlayListEntry* object)
{
    Piece piece;
    ExportListItem& item = piece.item;
    item.isSourcePiece = state == State::Copy ? 1 : 0;
    item.timeFormat = 0;
    item.validFields = 0x0F;
    if (state == State::Copy && object && object->sourceProjekt) {
        SetFileName(item, object->sourceProjekt->mediaFile);
        piece.source = ProjektVideoReader(object->sourceProjekt);
        item.sourceStream = 1;
        // Moves the piece from arrangement time to source time: for an object placed at 10000
        // whose source begins at 2000, position 14000 becomes 6000.
        item.start = start - object->start + object->sourceStart;
        item.end = end - object->start + object->sourceStart;
        m_pieces.push_back(piece);
        SplitPieceAtSourceEnd(m_pieces.size() - 1, object);
        return;
    }
    // A rendered file holds nothing but its own run, so its positions count from 0.
    item.start = 0;
    item.end = end - start;
    m_pieces.push_back(piece);
}

void CSmartVideoExport::SplitPieceAtSourceEnd(size_t index, PlayListEntry* object)
{
    auto const length = int64_t(object->sourceProjekt->length);
    // A length of 0 would divide by zero below and leave the loop without progress.
    if (length <= 0)
        return;
    ExportListItem& item = m_pieces[index].item;
    // A piece that begins beyond the source's end is moved back by whole source lengths: with a
    // length of 1000, 2300 to 2700 becomes 300 to 700.
    if (double(length) < item.start) {
        double const moved = double(int64_t(item.start) % length) - item.start;
        item.start += moved;
        item.end += moved;
    }
    if (double(length) >= item.end)
        return;
    // What runs past the end is played again from the source's start. With a length of 1000, a
    // piece from 800 to 3100 leaves a rest of 2100 and becomes 800 to 1000, twice 0 to 1000, and 0
    // to 100.
    double rest = item.end - double(length);
    item.end = double(length);
    // A copy is needed because inserting may move the vector's storage, after which the reference
    // above must not be used. Counting the position up keeps the parts in playing order.
    Piece const first = m_pieces[index];
    size_t at = index + 1;
    while (rest > 0) {
        Piece next = first;
        next.item.start = 0;
        next.item.end = std::min(rest, double(length));
        rest -= next.item.end;
        m_pieces.insert(m_pieces.begin() + std::ptrdiff_t(at++), next);
    }
}

int32_t CSmartVideoExport::RenderPiece(Piece& piece, int32_t number, double start, double end)
{
    if (!(start < end))
        return 0;
    ExportVideoInfo info;
    m_writer->GetFormats(&info, nullptr, nullptr);
    char name[32];
    std::snprintf(name, sizeof name, "tmp%ld.avi", long(number));
    std::string const path = (m_folder / name).string();
    // The name is recorded before rendering, so the destructor also removes the file of a render
    // that failed halfway.
    SetFileName(piece.item, path);

    std::vector<char> fileName(kExportFileNameBytes, '\0');
    std::strncpy(fileName.data(), path.c_str(), fileName.size() - 1);
    VideoExportJob job;
    job.project = m_project;
    job.fileName = fileName.data();
    job.timeFormat = int32_t(kTimeFormatFrameOrSample);
    job.start = int32_t(start);
    job.length = int32_t(end - start + m_samplesPerFrame);
    // The pieces are silent, since MixAudio has already put the sound of the whole range into one
    // wave file.
    job.flags = kJobNoAudio | ((Settings().Flags & kFlagMonoOutput) ? kJobMono : 0);
    job.callback = this;
    job.sizeLimit = GetMaxExportFileSize(fileName.data());
    job.writer = m_writer;
    int32_t settingsSize = 0;
    void* settingsData = nullptr;
    // The settings are requested only until one render has delivered them; later pieces leave both
    // outputs unset.
    if (!m_haveSettings) {
        job.settingsSizeOut = &settingsSize;
        job.settingsDataOut = &settingsData;
    }
    int32_t const width = info.frameRect.right - info.frameRect.left;
    int32_t const height = info.frameRect.bottom - info.frameRect.top;
    ExportJobBuffers buffers;
    buffers.Attach(job, width, height, info.frameMode != kFrameModeWhole && m_project->kind != kProjektWave);

    int32_t result = 0;
    // A writer with this flag gets two passes over the same job. The second runs only when the
    // first gave 1, and just the last pass is marked final.
    if (info.outputFlags & 0x2) {
        job.pass = 1;
        if (ExportRenderLoop(&job) == 1) {
            job.flags |= kJobFinalPass;
            job.pass = 2;
            result = ExportRenderLoop(&job);
        }
    } else {
        job.flags |= kJobFinalPass;
        result = ExportRenderLoop(&job);
    }
    // The settings are kept even when the render failed. The array is ours to free once copied,
    // and a negative size counts as empty.
    if (settingsData) {
        auto* bytes = static_cast<uint8_t*>(settingsData);
        m_settings.assign(bytes, bytes + std::max(settingsSize, 0));
        m_haveSettings = true;
        delete[] bytes;
    }
    return result == 1 ? 1 : 0;
}

win::HRESULT CSmartVideoExport::GetListCount(int32_t kind, int32_t* count)
{
    if (!count)
        return win::E_POINTER;
    if (kind == 0)
        *count = 1;
    else if (kind == 1)
        *count = int32_t(m_pieces.size());
    else
        return win::E_FAIL;
    return win::S_OK;
}

win::HRESULT CSmartVideoExport::GetListItem(int32_t kind, int32_t index, ExportListItem* item)
{
    if (!item)
        return win::E_POINTER;
    if (kind == 0 && index == 0) {
        *item = ExportListItem {};
        SetFileName(*item, m_mixName.string());
        item->validFields = 2;
        return win::S_OK;
    }
    if (kind == 1 && index >= 0 && size_t(index) < m_pieces.size()) {
        *item = m_pieces[size_t(index)].item;
        // Only the caller's copy is converted; the stored piece stays in samples, so the list can
        // be read repeatedly.
        item->start = ProjektSamplesToMs(m_project, item->start);
        item->end = ProjektSamplesToMs(m_project, item->end);
        item->timeFormat = 2;
        item->validFields = 0x0A;
        return win::S_OK;
    }
    return win::E_FAIL;
}

win::HRESULT CSmartVideoExport::SetProgress(int32_t frame)
{
    if (!m_progressOn)
        return win::E_FAIL;
    // The render counts frames from its own start: frame 10 at 1764 samples per frame, in a piece
    // starting at 17640, shows 35280.
    ShowProgress(int64_t(double(frame) * m_samplesPerFrame + m_progressBase));
    return win::S_OK;
}

win::HRESULT RenderChangedScenes(ProjektInfo* project, SmartWriterFactory factory, const ExportListConsumer& consumer)
{
    if (RefuseWindowsMediaObjects(project))
        return win::E_FAIL;
    if (!RequireSlideshow(project))
        return win::E_FAIL;
    if (ThePlaybackState().playing) {
        StopPlayback();
        return win::E_FAIL;
    }
    IOVVideoExport* writer = factory ? factory() : nullptr;
    if (!writer)
        return win::E_FAIL;
    win::HRESULT const result = writer->Configure(
        project, int32_t(sizeof(ProjektInfo)), 0, Settings().Flags & kWriterFlagsOption, nullptr);
    if (result == win::S_OK) {
        // The three bits exclude each other, so all are cleared before the one for the writer's
        // frame mode is set.
        project->projektFlags &= ~kSmartExportFrameModeFlags;
        ExportVideoInfo info;
        writer->GetFormats(&info, nullptr, nullptr);
        project->projektFlags |= info.frameMode == 0 ? 0x8000 : info.frameMode == 1 ? 0x10000 : 0x20000;
        FreeDecodedPictures();
        if (int32_t const end = GetArrangementEnd(project); end > 0) {
            // The exporter lives only in this block: the consumer must finish with the list and
            // its files before it returns, because the destructor then deletes the mix and the
            // rendered pieces. The writer is released after that, since the exporter holds it
            // uncounted.
            CSmartVideoExport smart(project, writer, 0, end);
            if (smart.Run() && consumer)
                consumer(project, &smart);
        }
    }
    writer->Release();
    return result;
}

} // namespace vistrel
