/*
 * Renders each track that holds objects to its own wave file by muting all others and running the
 * offline mixdown, fills one binary record per file and hands the records to the registered table
 * writer. SavedMuteSolo holds the project's mute and solo bits and output reduction during that
 * work and puts them back on every way out of its scope. The configured program is started last,
 * once the table is written and the project restored.
 */
#include "audio/JukeboxExport.h"

#include "audio/Mixdown.h"
#include "audio/PlaybackControl.h"
#include "audio/PlaybackUnit.h"
#include "audio/TrackMixing.h"
#include "editing/Markers.h"
#include "engine/core/FileIO.h"
#include "engine/core/Messages.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/wave/WaveChunks.h"
#include "platform/ByteOrder.h"
#include "platform/Text.h"
#include "platform/ui/Requesters.h"
#include "platform/win/Profile.h"
#include "resources/StringTable.h"

#include <QProcess>
#include <QStringList>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

namespace vistrel {

namespace {

JukeboxTableWriter s_tableWriter = nullptr;

// The mixer's mute and solo bits of a track's state word.
constexpr int32_t kMuteSoloBits = kTrackMuted | kTrackSoloSet | kTrackSoloMine;

constexpr size_t kRecordNameOffset = 0;
constexpr size_t kRecordPathOffset = 260;
constexpr size_t kRecordKindOffset = 580;
constexpr size_t kRecordMillisecondsOffset = 844;
constexpr size_t kRecordSecondPathOffset = 1008;
// The last text field starts at 1008 and ends before 1268, inside the 1272 bytes of a record. A
// larger size would also make the name run into the path at 260.
constexpr size_t kRecordTextBytes = 260;

void PutText(uint8_t* record, size_t offset, const std::string& text)
{
    CopyTextField(reinterpret_cast<char*>(record + offset), kRecordTextBytes, text);
}

// Frames of the "data" chunk of the 16-bit stereo wave file at `path`; 0
// when it has none.
int64_t DataChunkFrames(const std::string& path)
{
    win::HMMIO file = MioOpenCopy(path, win::MMIO_READ, false);
    if (!file)
        return 0;
    win::MMCKINFO form {};
    form.fccType = kWaveFormType;
    win::MMCKINFO data {};
    data.ckid = kDataChunkId;
    int64_t frames = 0;
    // The first descend fills `form` with the RIFF chunk, which then bounds the search for the
    // data chunk, so the order matters.
    if (win::mmioDescend(file, &form, nullptr, win::MMIO_FINDRIFF) == 0
        && win::mmioDescend(file, &data, &form, win::MMIO_FINDCHUNK) == 0)
        frames = int64_t(data.cksize) / 4;
    MioClose(file);
    return frames;
}

// What the export changes of the project, put back whatever happens.
class SavedMuteSolo {
public:
    // Stores one entry per track in list order, then sets the output reduction to 0 so that the
    // mixdowns run at full level.
    explicit SavedMuteSolo(ProjektInfo* project)
        : m_project(project)
        , m_outputReduction(project->volumeChoice)
    {
        for (SampleInfo* t = FirstTrack(project); t; t = NextTrack(t))
            m_states.push_back(t->state & kMuteSoloBits);
        project->volumeChoice = 0;
    }
    ~SavedMuteSolo()
    {
        size_t i = 0;
        // States are matched to tracks by position alone, so tracks must not be added, removed or
        // reordered while this object lives. Only the mute and solo bits are written back; other
        // state bits keep what they hold by now.
        for (SampleInfo* t = FirstTrack(m_project); t && i < m_states.size(); t = NextTrack(t), ++i)
            t->state = (t->state & ~kMuteSoloBits) | m_states[i];
        m_project->volumeChoice = m_outputReduction;
    }

private:
    static SampleInfo* FirstTrack(ProjektInfo* p) { return AsTrack(FirstNode(&p->tracks)); }
    static SampleInfo* NextTrack(SampleInfo* t) { return AsTrack(NextNode(&t->node)); }

    ProjektInfo* m_project;
    int32_t m_outputReduction;
    std::vector<int32_t> m_states;
};

// Only `solo` reaches the output: every other track muted, `solo` neither
// muted nor held back by another track's solo.
void PlayTrackAlone(ProjektInfo* project, SampleInfo* solo)
{
    for (SampleInfo* t = AsTrack(FirstNode(&project->tracks)); t; t = AsTrack(NextNode(&t->node)))
        t->state = (t->state & ~kMuteSoloBits) | (t == solo ? 0 : kTrackMuted);
}

// Replaces the first "%s" only, and does not scan the inserted text, so a path containing "%s"
// comes out unchanged.
std::string FormatText(const char* format, const std::string& a)
{
    std::string text = format;
    size_t const at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, a);
    return text;
}

} // namespace

void RegisterJukeboxTableWriter(JukeboxTableWriter writer) { s_tableWriter = writer; }

void FillJukeboxFileRecord(uint8_t* record, const std::string& path, int32_t milliseconds)
{
    // Clearing first leaves the gaps between the fields at zero, whatever the buffer held before.
    std::memset(record, 0, kJukeboxRecordBytes);
    std::filesystem::path const file(path);
    PutText(record, kRecordNameOffset, file.stem().string() + ".WAV");
    PutText(record, kRecordPathOffset, path);
    StoreLe32(record + kRecordKindOffset, 3);
    StoreLe32(record + kRecordMillisecondsOffset, uint32_t(milliseconds));
    PutText(record, kRecordSecondPathOffset, path);
}

win::HRESULT ExportTracksForJukebox(ProjektInfo* project)
{
    if (!project)
        return win::E_FAIL;
    PlaybackState& state = ThePlaybackState();
    if (state.playing) {
        StopPlayback();
        state.spaceLatch = kLatchIdle;
        return win::E_FAIL;
    }

    std::string tablePath;
    {
        // Lives until the closing brace of this block, so a cancelled dialog, a failed mixdown and
        // a failed table all restore the project as well.
        SavedMuteSolo const saved(project);

        ui::FileDialogRequest request;
        request.open = false;
        request.title = res::LoadString(323).value_or("Export slideshow...");
        request.filter = res::LoadString(1845).value_or("Wave files (*.wav)|*.wav|All files (*.*)|*.*||");
        request.folder = Settings().ExportDirectory;
        request.fileName = std::filesystem::path(project->name).stem().string();
        if (!ui::ShowFileDialog(request) || request.chosenPaths.empty())
            return win::S_FALSE;
        std::filesystem::path base(request.chosenPaths.front());
        // The chosen extension is dropped because the names are built from the bare path:
        // "show.wav" leads to "show00.wav" and "show.lrt".
        base.replace_extension();

        int32_t const end = GetCursorEntryPos(project, "E");
        int32_t const length = std::max(0, end);
        std::vector<uint8_t> records(size_t(kJukeboxRecordCount) * kJukeboxRecordBytes, 0);
        int32_t index = 0;
        // The index also counts tracks without objects, so file numbers and records stay tied to
        // the track's place in the list. With objects on tracks 0 and 2 only, files 00 and 02 are
        // written and record 1 stays all zero.
        for (SampleInfo* t = AsTrack(FirstNode(&project->tracks)); t; t = AsTrack(NextNode(&t->node)), ++index) {
            if (t->entryCount <= 0)
                continue;
            char number[16];
            std::snprintf(number, sizeof number, "%02ld.wav", long(index));
            std::string const file = base.string() + number;
            PlayTrackAlone(project, t);
            if (!MixdownProjektToWave(project, file, length, false, -1))
                return win::E_FAIL;
            if (index < kJukeboxRecordCount) {
                int64_t const frames = DataChunkFrames(file);
                // Multiplied in 64 bits before dividing: 66150 frames at rate 44100 give 1500 ms.
                // A rate of 0 gives 0 instead of a division by zero.
                int64_t const ms = project->rate > 0 ? frames * 1000 / project->rate : 0;
                FillJukeboxFileRecord(records.data() + size_t(index) * kJukeboxRecordBytes, file, int32_t(ms));
            }
        }
        tablePath = base.string() + ".lrt";
        if (!s_tableWriter) {
            MessageBoxText(FormatText("The jukebox table\n%s\ncannot be written: no table writer.", tablePath).c_str());
            return win::E_FAIL;
        }
        if (!s_tableWriter(tablePath, records.data(), project->tempo))
            return win::E_FAIL;
    }

    // The scope above has closed, so the project has its own mute, solo and output settings again
    // before the program starts.
    char program[kProjektPathBytes] = {};
    win::GetPrivateProfileString("lurix-jukebox", "path", "", program, sizeof program, "orvel.ini");
    if (!program[0])
        return win::S_OK;
    // An argument list, no shell: neither name is ever read as a command.
    if (!QProcess::startDetached(QString::fromStdString(program), QStringList { QString::fromStdString(tablePath) })) {
        MessageBoxText(FormatText("The jukebox program cannot be started:\n%s", program).c_str());
        return win::E_FAIL;
    }
    return win::S_OK;
}

} // namespace vistrel
