#pragma once
// The noise print library of the denoiser: wave files in the folder
// "NoisePrintSamples" of the program folder, each with an optional settings
// file of the same base name and the extension "nsa" (section
// "NoiseSampleAdditions"). The program ships ten prints, copied into the
// folder when they are missing; "Buzz_50Hz_Bright_1" is the default, and
// the name "Default" stands for it while no file of that name exists.
//
// Thread: the user-interface thread.

#include <filesystem>
#include <string>
#include <vector>

namespace vistrel {

/// The default noise print.
extern const char* const kDefaultNoisePrint;
/// The name under which captures are made; the listing never shows it.
extern const char* const kNoiseSampleName;

/// The library folder, created (one level) when missing, with the shipped
/// prints copied in where a file of their name is missing.
std::filesystem::path NoisePrintFolder();

/// The base names of the library's wave files (extension "wav" in any
/// letter case) in name order, without `skipName` (the current noise sample
/// name). `hasDefault` tells whether one is named "Default".
std::vector<std::string> ListNoisePrints(const std::string& skipName, bool* hasDefault = nullptr);

/// True when the library holds the wave file of exactly this base name.
bool NoisePrintFileExists(const std::string& name);

/// The wave file of a library print; empty for a name that is not a plain
/// file name (separators, "..").
std::filesystem::path NoisePrintPath(const std::string& name);

/// The settings of a print's ".nsa" file (each 0 when missing).
struct NoisePrintSettings {
    bool found = false;
    int noiseLevel = 0;
    int noiseReduction = 0;
    int humNoiseRatio = 0;
    int camcorderNoise = 0;
    int languageOptimized = 0;
};
NoisePrintSettings ReadNoisePrintSettings(const std::string& name);

/// The name a stored print name stands for: "Default" is the default print
/// while the library has no "Default"; a name that is not a plain file name
/// also gives the default.
std::string ResolveNoisePrintName(const std::string& stored);

} // namespace vistrel
