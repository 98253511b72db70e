// vistrel_wm_job: one Windows Media export of a short slideshow through the
// program's own code, as a process the benchmark starts fresh and times from
// outside: the program starts (offscreen, a program folder of its own), the
// photos and the music are dropped on the arranger view, and the slideshow
// is exported as a streaming file with rates set 0x20 (320 x 240 at 15
// frames a second, 64 kbit/s pictures, 32 kbit/s stereo sound at 22050 Hz).
//
//   vistrel_wm_job wmv OUTPUT MUSIC PHOTO...
//   vistrel_wm_job raw OUTPUT MUSIC PHOTO...
//
// raw: the same export pass with a writer that keeps what the Windows Media
// writer is handed, the frames as top-down BGR rows in OUTPUT.bgr and the
// mixed sound as 16-bit stereo at 44100 Hz in OUTPUT.pcm: the outside
// encoder's input. Exit code 0 when the files were written.

#include "../BenchProgram.h"

#include "imaging/PackedDIB.h"
#include "media/interfaces/ExportInterfaces.h"
#include "media/writers/wm/WMVExport.h"
#include "media/writers/wm/WebStreamExport.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace vistrel;

// Reports what rates set 0x20 reports and keeps what it is handed.
class RawWriter final : public VideoExport {
public:
    explicit RawWriter(const std::string& base)
        : m_base(base)
    {
    }
    win::HRESULT Configure(void*, int32_t, int32_t, int32_t, ExportSettingsBlob*) override { return 0; }
    win::HRESULT SetAudioFormat(const WAVEFORMATEX* format, int32_t) override { return format ? 0 : win::E_FAIL; }
    win::HRESULT GetFormats(ExportVideoInfo* info, void*, ExportSettingsBlob*) override
    {
        if (info) {
            info->outputKind = kOutputKindWindowsMedia;
            info->outputFlags = 0;
            info->frameRect = { 0, 0, 320, 240 };
            info->framesPerSecond = 15.0;
            info->frameMode = 1;
        }
        return 0;
    }
    win::HRESULT Open(const char*, const win::BITMAPINFOHEADER* format, int64_t, const WAVEFORMATEX*, int32_t) override
    {
        if (!format || format->biCompression != 0)
            return win::E_FAIL;
        m_frames.open(m_base + ".bgr", std::ios::binary | std::ios::trunc);
        m_sound.open(m_base + ".pcm", std::ios::binary | std::ios::trunc);
        return m_frames && m_sound ? 0 : win::E_FAIL;
    }
    win::HRESULT Close() override
    {
        m_frames.close();
        m_sound.close();
        return 0;
    }
    win::HRESULT WriteVideoFrame(int32_t, int64_t, const PackedDIB* frame, int32_t* bytes) override
    {
        int32_t const width = DIBWidth(frame), height = DIBHeight(frame);
        int64_t const stride = DIBRowStride(width, 24);
        const uint8_t* bits = DIBBits(frame);
        for (int32_t row = height - 1; row >= 0; --row)
            m_frames.write(reinterpret_cast<const char*>(bits + stride * row), std::streamsize(width) * 3);
        if (bytes)
            *bytes = 0;
        return 0;
    }
    win::HRESULT WriteAudio(int32_t, int64_t, const int16_t* samples, int32_t count, int32_t* bytes) override
    {
        m_sound.write(reinterpret_cast<const char*>(samples), std::streamsize(count) * 4);
        if (bytes)
            *bytes = 0;
        return 0;
    }
    win::HRESULT Reserved10(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override { return win::E_NOTIMPL; }
    win::HRESULT ShowResult() override { return 0; }

private:
    std::string m_base;
    std::ofstream m_frames, m_sound;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5 || (std::strcmp(argv[1], "wmv") != 0 && std::strcmp(argv[1], "raw") != 0)) {
        std::fprintf(stderr, "usage: %s wmv|raw OUTPUT MUSIC PHOTO...\n", argv[0]);
        return 2;
    }
    bool const raw = std::strcmp(argv[1], "raw") == 0;
    std::string const output = argv[2];
    std::string const music = argv[3];
    std::vector<std::string> const photos(argv + 4, argv + argc);
    bool written = false;
    bool const ran = bench::RunProgramForBench([&](ProjektInfo* project) {
        if (!bench::DropOnArranger(project, photos) || !bench::DropOnArranger(project, { music })) {
            std::fprintf(stderr, "the slideshow could not be made in the program\n");
            return;
        }
        IOVVideoExport* writer = raw ? new RawWriter(output) : CreateWindowsMediaExporter();
        written = ExportWebStream(project, writer, 0x20, output, nullptr) == win::S_OK;
        writer->Release();
    });
    if (!ran || !written) {
        std::fprintf(stderr, "the export failed\n");
        return 1;
    }
    return 0;
}
