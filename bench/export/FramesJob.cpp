// vistrel_frames_job: a short 1080p slideshow made and exported through the
// program's own code, as one process that the frame benchmark starts fresh
// and times from outside: the program starts (offscreen, a program folder of
// its own), two photos of the benchmark's recipe (photo01.jpg and
// photo02.jpg, 4 and 6 megapixels) are dropped on the arranger view, their
// lengths and the transition between them set by the transition commands,
// each pans across the frame (a line curve of its x position), and the
// slideshow is exported by the export driver at 1920 x 1080, 25 frames a
// second, to a writer that writes each frame's rows raw, as the export hands
// them over (to /dev/null when timed: no coding, the same writer on every
// side); the program ends.
//
//   vistrel_frames_job OUTPUT PHOTO_FOLDER FRAMES KIND
//
// KIND plain: FRAMES frames of the two photos with a one-second cross-fade
// between them; title: the same with a still title over the whole of it
// (the title benchmark's three-line preset with outline and shadow, inserted
// as the title editor inserts a title file); title-half: the same title over
// the first FRAMES / 2 frames only; crossfade or a matte file of
// the program's transition folder ("Iris.avi", "Blinds.avi", ...): a
// transition of FRAMES frames between the photos, applied as the transition
// menu applies it, with 10 frames of each photo alone before and after it.
// VISTREL_EXPORT_THREADS, when set, gives the threads that compose frames
// ahead (0: none, as on one core). Prints "frames N hash H" (H a hash of a
// sample of every frame's bytes: the title and the transitions must change
// it). Exit code 0 when every frame was written.

#include "../BenchProgram.h"
#include "../BenchTitle.h"
#include "AviSettings.h"

#include "engine/core/ProgramSettings.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "imaging/PackedDIB.h"
#include "media/export/ExportDriver.h"
#include "media/export/ExportFramePool.h"
#include "media/export/VideoExportJob.h"
#include "media/writers/AVIExport.h"
#include "video/VideoFields.h"
#include "video/transitions/TransitionInfo.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace vistrel;
using namespace vistrel::bench;
namespace fs = std::filesystem;

constexpr int kFps = 25;
/// Frames of each photo alone beside a transition.
constexpr int kMargin = 10;

std::string g_output;
int64_t g_frames = 0;
uint64_t g_hash = 1469598103934665603ull;

ExportSettingsBlob* AviSettings1080() { return AviSettingsBlob(1920, 1080, kFps); }

// The raw writer: the AVI writer's settings and formats (1920 x 1080, 25
// frames a second), every frame's rows written as they come to the file
// named on the command line; the sound is not kept.
class RawFrameWriter final : public VideoExport {
public:
    explicit RawFrameWriter(IOVVideoExport* settings)
        : m_settings(settings)
    {
    }
    win::HRESULT Configure(void* c, int32_t size, int32_t silent, int32_t flags, ExportSettingsBlob* s) override
    {
        return m_settings->Configure(c, size, silent, flags, s);
    }
    win::HRESULT SetAudioFormat(const WAVEFORMATEX* format, int32_t reserved) override
    {
        return m_settings->SetAudioFormat(format, reserved);
    }
    win::HRESULT GetFormats(ExportVideoInfo* info, void* audio, ExportSettingsBlob* s) override
    {
        return m_settings->GetFormats(info, audio, s);
    }
    win::HRESULT Open(const char*, const win::BITMAPINFOHEADER*, int64_t, const WAVEFORMATEX*, int32_t) override
    {
        m_file = ::open(g_output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        return m_file >= 0 ? win::S_OK : win::E_FAIL;
    }
    win::HRESULT Close() override
    {
        bool const closed = m_file >= 0 && ::close(m_file) == 0;
        m_file = -1;
        return closed && m_written ? win::S_OK : win::E_FAIL;
    }
    win::HRESULT WriteVideoFrame(int32_t, int64_t, const PackedDIB* frame, int32_t* bytes) override
    {
        ++g_frames;
        if (!frame)
            return win::S_OK;
        size_t const size = size_t(DIBRowStride(DIBWidth(frame), 24)) * size_t(DIBHeight(frame));
        const uint8_t* bits = DIBBits(frame);
        for (size_t i = 0; i < size; i += 61)
            g_hash = (g_hash ^ bits[i]) * 1099511628211ull;
        m_written &= ::write(m_file, bits, size) == ssize_t(size);
        if (bytes)
            *bytes = int32_t(size);
        return m_written ? win::S_OK : win::E_FAIL;
    }
    win::HRESULT WriteAudio(int32_t, int64_t, const int16_t*, int32_t count, int32_t* bytes) override
    {
        if (bytes)
            *bytes = count * 4;
        return win::S_OK;
    }
    win::HRESULT Reserved10(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override { return win::S_OK; }
    win::HRESULT ShowResult() override { return win::S_OK; }

private:
    ~RawFrameWriter() override { m_settings->Release(); }
    IOVVideoExport* m_settings;
    int m_file = -1;
    bool m_written = true;
};

IOVVideoExport* CreateRawFrameWriter()
{
    IOVVideoExport* settings = CreateAviExporter();
    return settings ? new RawFrameWriter(settings) : nullptr;
}

// The slideshow of `kind` in the program's new slideshow; false when a step
// was refused.
bool BuildSlideshow(ProjektInfo* project, const fs::path& photoFolder, int frames, const std::string& kind)
{
    bool const chain = kind.rfind("chain:", 0) == 0;
    std::vector<std::string> files;
    for (int i = 0; i < (chain ? frames / kFps + 1 : 2); ++i)
        files.push_back((photoFolder / (i % 2 ? "photo02.jpg" : "photo01.jpg")).string());
    if (!DropOnArranger(project, files))
        return false;
    int32_t const frame = project->rate / kFps;
    if (chain) {
        SetLengthsAndCrossFades(project, 2 * kFps * frame, kFps * frame);
        std::string const matteFile = kind.substr(6);
        std::vector<PlayListEntry*> const pictures = PictureObjects(project);
        if (pictures.size() != files.size())
            return false;
        for (size_t i = 0; matteFile != "crossfade" && i + 1 < pictures.size(); ++i) {
            CTransitionInfo matte;
            if (!matte.SetKind(kTransitionMatte, Settings().SlideDirectory + matteFile)
                || !matte.ApplyToObject(pictures[i], kFps * frame, false))
                return false;
        }
    } else if (kind != "plain" && kind != "title" && kind != "title-half") {
        if (kind != "crossfade")
            return false;
        int32_t const fade = frames * frame;
        SetLengthsAndCrossFades(project, fade + kMargin * frame, fade);
    } else {
        // Two photos less the one-second cross-fade make the whole.
        SetLengthsAndCrossFades(project, (frames + kFps + 1) / 2 * frame, kFps * frame);
    }
    std::vector<PlayListEntry*> const pictures = PictureObjects(project);
    if (pictures.size() != files.size())
        return false;
    for (size_t i = 0; i < pictures.size(); ++i)
        DrawLineCurve(pictures[i], kParamXPos, i % 2 ? 24000 : -24000, i % 2 ? -24000 : 24000);
    if (kind == "title" || kind == "title-half") {
        std::string const preset = WriteBenchTitlePreset(fs::path(BenchDataFolder()) / "frames-still.tpt", 0);
        int32_t const end = kind == "title" ? pictures.back()->end : frames / 2 * frame;
        if (!PlaceBenchTitle(project, preset, BenchTitleTrack(project, preset), end))
            return false;
    }
    // The slideshow's length follows its objects, as after an edit on the
    // storyboard (the export ends at it): the drop gave each photo ten
    // seconds.
    UpdateProjektLength(project, false);
    for (const PlayListEntry* p : pictures)
        std::fprintf(stderr, "photo from frame %d to %d\n", p->start / frame, p->end / frame);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    int const frames = argc == 5 ? std::atoi(argv[3]) : 0;
    if (frames < kFps) {
        std::fprintf(stderr,
            "usage: %s OUTPUT PHOTO_FOLDER FRAMES plain|title|title-half|crossfade|chain:crossfade|chain:MATTE.avi "
            "(FRAMES >= 25)\n",
            argv[0]);
        return 2;
    }
    g_output = argv[1];
    fs::path const photoFolder = argv[2];
    std::string const kind = argv[4];
    if (const char* threads = std::getenv("VISTREL_EXPORT_THREADS"); threads && *threads)
        SetExportFrameThreads(std::atoi(threads));
    bool written = false;
    bool const ran = RunProgramForBench([&](ProjektInfo* project) {
        if (!BuildSlideshow(project, photoFolder, frames, kind)) {
            std::fprintf(stderr, "the slideshow could not be made in the program\n");
            return;
        }
        std::vector<char> name(kExportFileNameBytes, '\0');
        std::strncpy(name.data(), (fs::path(BenchDataFolder()) / "frames-job.avi").c_str(), name.size() - 1);
        win::HRESULT const result = ExportSlideshow(project, &CreateRawFrameWriter, 178, ".avi", ".wav", 1, 0,
            nullptr, &AviSettings1080, name.data(), 1, 0, nullptr);
        written = result == win::S_OK && g_frames > 0;
    });
    if (!ran || !written) {
        std::fprintf(stderr, "the export failed\n");
        return 1;
    }
    std::printf("frames %lld hash %016llx\n", static_cast<long long>(g_frames), static_cast<unsigned long long>(g_hash));
    return 0;
}
