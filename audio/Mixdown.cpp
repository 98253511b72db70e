#include "audio/Mixdown.h"

#include "audio/ObjectRendering.h"
#include "audio/PlaybackUnit.h"
#include "audio/ProjectOutput.h"
#include "controls/dialogs/UserInterfaceCallback.h"
#include "engine/core/FileIO.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/services/VideoService.h"
#include "engine/wave/WaveChunks.h"
#include "engine/wave/WaveFile.h"
#include "engine/wave/WaveMetadata.h"
#include "engine/core/Messages.h"
#include "platform/AtomicWrite.h"
#include "platform/ByteOrder.h"

#include <algorithm>
#include <filesystem>
#include <memory>

namespace vistrel {

namespace {

// What a render changes of the project and the settings, put back at its end.
struct SavedPlayState {
    explicit SavedPlayState(ProjektInfo* p)
        : project(p)
        , playbackWord(p->playbackWord)
        , markedRange(p->markedRange)
        , studioBuffer(Settings().StudioBuffer)
        , studioBufferDirectSound(Settings().StudioBufferDirectSound)
    {
    }
    ~SavedPlayState()
    {
        project->playbackWord = playbackWord;
        project->markedRange = markedRange;
        RestoreBufferLengths();
    }
    void RestoreBufferLengths() const
    {
        Settings().StudioBuffer = studioBuffer;
        Settings().StudioBufferDirectSound = studioBufferDirectSound;
    }

    ProjektInfo* project;
    int32_t playbackWord;
    BlockRange markedRange;
    int32_t studioBuffer;
    int32_t studioBufferDirectSound;
};

MixdownProgressWindow s_progressWindow = nullptr;

// The caller's progress, or a window of the render's own where the program
// installed one (never in a job without windows, as in a benchmark).
class MixdownProgress {
public:
    explicit MixdownProgress(CUserInterfaceCallback* progress)
        : m_progress(progress)
    {
        if (!m_progress && s_progressWindow) {
            m_own = s_progressWindow();
            m_progress = m_own.get();
        }
    }
    ~MixdownProgress()
    {
        if (m_started)
            m_progress->End();
    }
    void Begin(int32_t steps)
    {
        if (m_progress)
            m_started = m_progress->Begin("Mixdown...", 0, steps) == win::S_OK;
    }
    void Step(int32_t step)
    {
        if (m_started)
            m_progress->SetPos(step);
    }
    bool Cancelled() { return m_started && !m_progress->KeepGoing(); }

private:
    CUserInterfaceCallback* m_progress;
    std::unique_ptr<CUserInterfaceCallback> m_own;
    bool m_started = false;
};

constexpr win::LONG kMixdownWriteBytes = 256 << 10;
constexpr int64_t kMixdownWriteBehindBytes = 2 << 20;

int32_t Failed(win::UINT error)
{
    ShowMMIOError(error);
    return 0;
}

} // namespace

void SetMixdownProgressWindow(MixdownProgressWindow make) { s_progressWindow = make; }

void TakeLeftChannel(int16_t* buffer, int32_t bytes)
{
    if (!buffer)
        return;
    int32_t const frames = bytes / 4;
    for (int32_t i = 0; i < frames; ++i)
        buffer[i] = buffer[2 * i];
}

int32_t RenderProjektRange(ProjektInfo* project, win::HMMIO file, const char* fileName, int32_t maxLength,
    bool mono, int32_t mode, CUserInterfaceCallback* progress)
{
    if (!project)
        return 0;
    SavedPlayState const saved(project);
    CloseAllPlaybackUnits();

    int32_t n;
    if (mode == -1) {
        n = std::min(project->length, maxLength);
        project->markedRange.start = 0;
        project->markedRange.end = std::max(0, n);
    } else {
        n = project->markedRange.end - project->markedRange.start;
    }
    if (n <= 0)
        return 0;

    PlaybackState& state = ThePlaybackState();
    state.currentProject = project;
    project->playbackWord |= kPlayFlagOnce;
    FlushPlaybackSources(project);

    // One video frame of audio per block.
    double fps = Video().ProgramFrameRate();
    if (!(fps > 0))
        fps = 25.0;
    int32_t const blockFrames = std::max(1, int32_t(project->rate / fps));
    Settings().StudioBuffer = blockFrames;
    Settings().StudioBufferDirectSound = blockFrames;

    PlaybackUnit* unit = PlaybackUnitAt(0);
    int32_t const prepared = PreparePlaybackUnit(unit, project, -1, nullptr);
    saved.RestoreBufferLengths();
    if (!prepared) {
        ClosePlaybackUnit(unit);
        return 0;
    }
    StartObjectStates(project);
    unit->ringIndex = 0;
    unit->mix.position = 0;
    unit->seekPosition = 0;
    state.stopRequest = 0;
    if (unit->speedFactor == 0.0f)
        unit->speedFactor = 1.0f;

    int32_t const perBuffer = std::max(1, unit->mix.framesPerBuffer);
    int64_t const total = int64_t(n / double(unit->speedFactor));
    MixdownProgress shown(progress);
    shown.Begin(int32_t(std::min<int64_t>(total / perBuffer, INT32_MAX)));
    int32_t step = 0;
    for (int64_t t = total; t > 0 && !state.stopRequest; t -= perBuffer) {
        int32_t const u = int32_t(std::min<int64_t>(t, perBuffer));
        if (!UpdatePlaybackRange(unit) || !FillPlaybackBuffer(unit, 1, -1)) {
            state.stopRequest = 1;
            break;
        }
        auto* send = reinterpret_cast<int16_t*>(unit->sendBuffers[unit->ringIndex]);
        int32_t bytes = u * 4;
        if (mono) {
            TakeLeftChannel(send, bytes);
            bytes = u * 2;
        }
        if (MioWrite(file, send, bytes, fileName, true) != bytes)
            state.stopRequest = 1;
        shown.Step(++step);
        if (shown.Cancelled())
            state.stopRequest = 1;
    }

    StopObjectStates(project);
    ClosePlaybackUnit(unit);
    // The read pointers hold pages of the sources; the next render (a track
    // export renders one track after the other) writes the sources' pages
    // back first and must find none in use.
    ReleaseMixReadPointers();
    return 1;
}

int32_t MixdownProjektToWave(ProjektInfo* project, const std::string& fileName, int32_t maxLength, bool mono,
    int32_t mode, CUserInterfaceCallback* progress)
{
    if (!project)
        return 0;
    // Written beside the target under a name of its own and renamed over
    // it once complete: a render stopped half-way (a crash, a kill) leaves
    // the file of that name as it was.
    std::filesystem::path temporary;
    int const fd = CreateOpenTemporaryBeside(fileName, &temporary);
    if (fd < 0) {
        MessageBoxText(FormatTableText(1800, fileName.c_str()).c_str());
        return 0;
    }
    std::string const path = fileName; // the name the messages give
    win::HMMIO file = MioOpenDescriptor(fd, path, win::MMIO_READWRITE, true);
    if (!file) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return 0;
    }
    // The mix is written in large runs rather than block by block, and its
    // pages start on their way to the disk while the rest is mixed, so that
    // the sync before the rename waits only for the last of them.
    win::mmioSetBuffer(file, nullptr, kMixdownWriteBytes, 0);
    win::mmioSetWriteBehind(file, kMixdownWriteBehindBytes);
    auto fail = [&](win::UINT error) {
        if (error)
            Failed(error);
        MioClose(file);
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return 0;
    };
    win::MMCKINFO form {};
    form.fccType = kWaveFormType;
    if (win::UINT error = win::mmioCreateChunk(file, &form, win::MMIO_CREATERIFF))
        return fail(error);
    win::MMCKINFO fmt {};
    fmt.ckid = kFmtChunkId;
    fmt.cksize = kWaveFormatBytes;
    if (win::UINT error = win::mmioCreateChunk(file, &fmt, 0))
        return fail(error);
    uint16_t const channels = mono ? 1 : 2;
    auto const rate = uint32_t(project->rate);
    uint8_t header[kWaveFormatBytes] = {};
    StoreLe16(header + 0, kWaveFormatPcm);
    StoreLe16(header + 2, channels);
    StoreLe32(header + 4, rate);
    StoreLe32(header + 8, rate * channels * 2);
    StoreLe16(header + 12, uint16_t(channels * 2));
    StoreLe16(header + 14, 16);
    if (MioWrite(file, header, kWaveFormatBytes, path.c_str(), true) != kWaveFormatBytes)
        return fail(0);
    if (win::UINT error = win::mmioAscend(file, &fmt, 0))
        return fail(error);
    win::MMCKINFO data {};
    data.ckid = kDataChunkId;
    if (win::UINT error = win::mmioCreateChunk(file, &data, 0))
        return fail(error);
    RenderProjektRange(project, file, path.c_str(), maxLength, mono, mode, progress);
    if (win::UINT error = win::mmioAscend(file, &data, 0))
        return fail(error);
    if (!WriteWaveMetadata(project, file, path.c_str(), true))
        return fail(0);
    if (win::UINT error = win::mmioAscend(file, &form, 0))
        return fail(error);
    if (win::UINT error = MioClose(file)) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return Failed(error);
    }
    if (!ReplaceWithTemporary(temporary, fileName)) {
        MessageBoxText(FormatTableText(1800, fileName.c_str()).c_str());
        return 0;
    }
    return 1;
}

} // namespace vistrel
