/*
 * Manages the denoiser's folder of noise prints: lists its wave files, turns print names into
 * paths and reads the settings stored beside a print. The lookups all start from NoisePrintFolder,
 * which creates the folder when needed, so no separate setup call has to come first. Names are
 * checked before they are joined to the folder, which keeps a stored name from pointing outside
 * it.
 */
#include "Dsp/presets/NoisePrintLibrary.h"

#include "platform/ProgramFolder.h"
#include "platform/win/Profile.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <system_error>

namespace vistrel {

const char* const kDefaultNoisePrint = "Buzz_50Hz_Bright_1";
const char* const kNoiseSampleName = "NoiseSample";

namespace {

    namespace fs = std::filesystem;

    bool PlainName(const std::string& name)
    {
        // Dots inside a name are allowed: "Hum.2" passes, while ".." as the whole name does not.
        return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos
            && name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
    }

    bool IsWave(const fs::path& path)
    {
        // Only the last dot counts, so "Hum.2.wav" is a wave file and "Hum.wav.bak" is not.
        std::string ext = path.extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return ext == ".wav";
    }

} // namespace

fs::path NoisePrintFolder()
{
    fs::path const folder = ProgramFolder() / "NoisePrintSamples";
    std::error_code ec;
    fs::create_directory(folder, ec);
#ifdef VISTREL_SHIPPED_NOISE_PRINTS
    for (fs::directory_iterator it(VISTREL_SHIPPED_NOISE_PRINTS, ec), end; !ec && it != end; it.increment(ec)) {
        fs::path const target = folder / it->path().filename();
        std::error_code exists;
        // A file already present is left alone, even if its contents differ from the shipped
        // print. A copy error goes to `exists`, and the loop moves on to the next file.
        if (!fs::exists(target, exists))
            fs::copy_file(it->path(), target, exists);
    }
#endif
    return folder;
}

std::vector<std::string> ListNoisePrints(const std::string& skipName, bool* hasDefault)
{
    if (hasDefault)
        *hasDefault = false;
    std::set<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(NoisePrintFolder(), ec), end; !ec && it != end; it.increment(ec)) {
        if (!IsWave(it->path()) || !it->is_regular_file(ec))
            continue;
        std::string const name = it->path().stem().string();
        // Tested before the `skipName` filter, so "Default" is reported even when it is the name
        // left out of the list.
        if (hasDefault && name == "Default")
            *hasDefault = true;
        if (name != skipName)
            names.insert(name);
    }
    return { names.begin(), names.end() };
}

fs::path NoisePrintPath(const std::string& name)
{
    if (!PlainName(name))
        return {};
    fs::path const folder = NoisePrintFolder();
    std::error_code ec;
    // The exact base name with the extension in any letter case.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (IsWave(it->path()) && it->path().stem().string() == name)
            return it->path();
    // A name without a match still gives a path, so a result that is not empty does not prove that
    // the file exists; NoisePrintFileExists tests that separately.
    return folder / (name + ".wav");
}

bool NoisePrintFileExists(const std::string& name)
{
    fs::path const path = NoisePrintPath(name);
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

NoisePrintSettings ReadNoisePrintSettings(const std::string& name)
{
    NoisePrintSettings s;
    if (!PlainName(name))
        return s;
    fs::path const file = NoisePrintFolder() / (name + ".nsa");
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
        return s;
    std::string const path = file.string();
    char const* section = "NoiseSampleAdditions";
    // Tells that the file exists, not that it has the section or its keys; those fall back to 0
    // one by one.
    s.found = true;
    s.noiseLevel = int(win::GetPrivateProfileInt(section, "NoiseLevel", 0, path.c_str()));
    s.noiseReduction = int(win::GetPrivateProfileInt(section, "NoiseReduction", 0, path.c_str()));
    s.humNoiseRatio = int(win::GetPrivateProfileInt(section, "HumNoiseRatio", 0, path.c_str()));
    s.camcorderNoise = int(win::GetPrivateProfileInt(section, "CamcorderNoiseFlag", 0, path.c_str()));
    s.languageOptimized = int(win::GetPrivateProfileInt(section, "LanguageOptimizedFlag", 0, path.c_str()));
    return s;
}

std::string ResolveNoisePrintName(const std::string& stored)
{
    if (!PlainName(stored))
        return kDefaultNoisePrint;
    // Only "Default" is looked up in the library. Any other plain name is returned as it stands,
    // whether or not a wave file has it.
    if (stored == "Default" && !NoisePrintFileExists("Default"))
        return kDefaultNoisePrint;
    return stored;
}

} // namespace vistrel
