// The Standard MIDI File reader: the input imported as a MIDI project the
// way the import of a file does, then the project closed.

#include "fuzz/FuzzSupport.h"
#include "media/midi/MidiFileProjects.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vistrel::fuzz::EnsureEngine();
    std::string const path = vistrel::fuzz::WriteInput("input.mid", data, size);
    ui::ScriptedRequesters requesters(ui::Unanswered::Closed);
    vistrel::ImportMidiFile(path, nullptr);
    vistrel::fuzz::CloseAllProjekts();
    vistrel::fuzz::ClearHDFolder();
    return 0;
}
