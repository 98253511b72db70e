#pragma once
// A small sound pool for the song wizard, made with sox: loops of one and
// two bars at a stored tempo of 120 in the instrument folders Drums, Bass,
// Vocals and "FX Hits", and a program ini file that points at it.

#include "engine/wave/WaveMetadata.h"
#include "platform/testing/TestMain.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace vistrel::testing {

// A stereo sine loop of `bars` bars at 120 BPM with the stored tempo 120.
inline void MakeTaggedLoop(const std::filesystem::path& path, int bars, int frequency)
{
    std::filesystem::create_directories(path.parent_path());
    ASSERT_EQ(RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", path.string(), "synth",
                  std::to_string(2 * bars), "sine", std::to_string(frequency), "vol", "0.2" }),
        0);
    LoopDescription loop {};
    loop.valueA = loop.valueB = loop.valueC = -1;
    loop.tempo = 120;
    loop.beatsPerBar = 4;
    loop.beatUnit = 4;
    uint8_t bytes[kLoopDescriptionBytes];
    StoreLoopDescription(loop, bytes);
    {
        std::ofstream out(path, std::ios::binary | std::ios::app);
        uint32_t const size = kLoopDescriptionBytes;
        out.write("tavu", 4);
        out.write(reinterpret_cast<const char*>(&size), 4);
        out.write(reinterpret_cast<const char*>(bytes), kLoopDescriptionBytes);
    }
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    uint32_t const riff = uint32_t(std::filesystem::file_size(path) - 8);
    f.seekp(4);
    f.write(reinterpret_cast<const char*>(&riff), 4);
}

// The pool: Drums and Bass follow the pattern (two variations), Vocals and
// "FX Hits" play freely.
inline std::filesystem::path MakePool(const std::filesystem::path& home, const std::string& styleTable, bool copies, bool openers = false)
{
    std::filesystem::path const pool = home / "Pools" / "Small pool";
    if (openers) {
        MakeTaggedLoop(pool / "Drums" / "beatintro.wav", 1, 130);
        MakeTaggedLoop(pool / "Drums" / "beatend.wav", 1, 140);
        MakeTaggedLoop(pool / "Bass" / "bassintro.wav", 1, 75);
        MakeTaggedLoop(pool / "Bass" / "bassend.wav", 1, 85);
    }
    MakeTaggedLoop(pool / "Drums" / "beat1.wav", 1, 110);
    MakeTaggedLoop(pool / "Drums" / "beat2.wav", 2, 120);
    MakeTaggedLoop(pool / "Bass" / "bass1.wav", 1, 55);
    MakeTaggedLoop(pool / "Bass" / "bass2.wav", 1, 65);
    MakeTaggedLoop(pool / "Vocals" / "ooh.wav", 1, 440);
    MakeTaggedLoop(pool / "Vocals" / "aah.wav", 2, 550);
    MakeTaggedLoop(pool / "FX Hits" / "zap.wav", 1, 880);
    std::ofstream inf(pool / "BPM.inf");
    inf << "[SongWizard]\nStyleTable=" << styleTable << "\nCopyToHardDisk=" << (copies ? 1 : 0) << "\n";
    std::ofstream ini(home / "vistrel.ini");
    // The project folder two levels below the home, where a copy must stay.
    std::filesystem::create_directories(home / "Projects" / "Mine");
    ini << "[Paths]\nSoundPoolHDDirectory=" << pool.string()
        << "\nExportDirectory=" << (home / "Projects" / "Mine").string() << "\n";
    return pool;
}

} // namespace vistrel::testing
