#pragma once
// A disc image for the whole-program tests of the CD commands: raw CD sound
// files one after the other in a BIN file, with a cue sheet that the program
// setting shows as a drive.

#include "platform/win/Profile.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vistrel::testing {

// Writes "disc.bin" of the raw 16-bit stereo files `tracks` and "disc.cue"
// with one audio track for each, starting at `starts` ("mm:ss:ff"), into
// `dir`, and sets the cue sheet as the program's disc image.
inline void WriteCueDisc(
    const std::filesystem::path& dir, const std::vector<std::string>& tracks, const std::vector<std::string>& starts)
{
    {
        std::ofstream bin(dir / "disc.bin", std::ios::binary);
        for (const std::string& part : tracks) {
            std::ifstream in(part, std::ios::binary);
            bin << in.rdbuf();
        }
    }
    std::ofstream cue(dir / "disc.cue");
    cue << "FILE \"disc.bin\" BINARY\n";
    for (size_t i = 0; i < starts.size(); ++i)
        cue << "  TRACK " << (i < 9 ? "0" : "") << i + 1 << " AUDIO\n    INDEX 01 " << starts[i] << "\n";
    cue.close();
    win::WritePrivateProfileString("CD", "Images", (dir / "disc.cue").c_str(), "orvel.ini");
}

} // namespace vistrel::testing
