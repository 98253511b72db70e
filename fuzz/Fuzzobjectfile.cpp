// Takes, object presets, effect files and insert clips: the input dropped
// onto a slideshow of four tracks whose first track holds an object of a
// short wave file, as the file manager drops a file: as a take (".tak") on
// the second track, as an audio effect preset (".afx") onto the object and
// as a title preset or insert clip (".tfx") on the third track. Every
// project is closed afterwards.

#include "fuzz/FuzzSupport.h"
#include "editing/DropFiles.h"
#include "editing/EditingServices.h"
#include "engine/core/Lists.h"

#include <cstring>

namespace {

// One second of a 16-bit mono WAVE file at 44100 Hz, silent.
std::string SilentWave()
{
    std::string const path = (vistrel::fuzz::Folder() / "one.wav").string();
    uint32_t const bytes = 88200;
    uint8_t header[44] = { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0,
        1, 0, 0x44, 0xAC, 0, 0, 0x88, 0x58, 0x01, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a' };
    uint32_t const riff = bytes + 36;
    std::memcpy(header + 4, &riff, 4);
    std::memcpy(header + 40, &bytes, 4);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    std::string const silence(bytes, '\0');
    out.write(silence.data(), std::streamsize(silence.size()));
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vistrel;
    fuzz::EnsureEngine();
    static std::string const wave = [] {
        RegisterEditingServices();
        return SilentWave();
    }();
    ui::ScriptedRequesters requesters(ui::Unanswered::Closed);
    NewProjektInfo info;
    InitNewProjektInfo(&info);
    info.name = "Show.DSQ";
    info.tracks = 4;
    info.rate = 44100;
    ProjektInfo* show = CreateProjekt(&info, 0);
    if (!show)
        std::abort();
    show->tempo = 120.0;
    InsertFileAtPosition(wave, "", 0, 0, show, 0, false, 0, 0);
    for (auto [name, track] : { std::pair { "input.tak", 1 }, { "input.afx", 0 }, { "input.tfx", 2 } }) {
        std::string const path = fuzz::WriteInput(name, data, size);
        InsertFileAtPosition(path, "", track, 0, show, 0, false, 0, 0);
    }
    fuzz::CloseAllProjekts();
    fuzz::ClearHDFolder();
    return 0;
}
