/*
 * Lists the preset files of the real-time filter dialog and loads one of them into the engine. A
 * load first turns the name and the engine's mode into file paths, then reads the keys of the
 * settings file and passes them to the parameter store. In filter mode the curve and the two
 * bounded levels are read into locals and checked before the first parameter is stored; a refusal
 * travels back as the text `why` and is shown in one message. The display settings and engine
 * buffers are refreshed last, once the store holds the new values.
 */
#include "Dsp/presets/FilterPresetFiles.h"

#include "Dsp/display/EditorDisplay.h"
#include "Dsp/restoration/EngineBuffers.h"
#include "Dsp/restoration/FFTRestorationEngine.h"
#include "engine/core/Messages.h"
#include "platform/ProgramFolder.h"
#include "platform/win/Profile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <system_error>

namespace vistrel {

// LoadFilterPreset compares this with ==, so the trailing blank is part of the entry.
const char* const kPresetFromEditorText = "Parameter from Mixer or Object editor ";

namespace {

    namespace fs = std::filesystem;

    std::string Lower(std::string text)
    {
        // The unsigned char parameter matters: std::tolower is undefined for most negative values,
        // which a signed char gives for bytes above 127.
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return text;
    }

    bool EndsWithNoCase(const std::string& text, const std::string& tail)
    {
        // Only `text` is lowered, so `tail` must be given in lower case. The length test comes
        // first because the start position would otherwise wrap around and substr would throw.
        return text.size() >= tail.size() && Lower(text.substr(text.size() - tail.size())) == tail;
    }

    /// A plain file name: no folder separators, not "." or "..".
    bool PlainName(const std::string& name)
    {
        // An embedded null character is refused too, since a file call that takes a C string would
        // stop there and use a shorter name.
        return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos
            && name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
    }

    /// A real in the C locale's form; `fallback` when the text is none.
    float ParseReal(const char* text, float fallback)
    {
        // std::from_chars skips no leading blanks, so they are stepped over here. It stops at the
        // first character that does not belong to the number: "-3.5 dB" gives -3.5, while "+2" is
        // no number to it and gives the fallback.
        while (*text == ' ' || *text == '\t')
            ++text;
        float value = fallback;
        auto const end = text + std::strlen(text);
        auto const result = std::from_chars(text, end, value);
        return result.ec == std::errc() ? value : fallback;
    }

    struct Ini {
        std::string path;
        std::string section;
        int Int(const char* key, int fallback) const
        {
            return int(win::GetPrivateProfileInt(section.c_str(), key, fallback, path.c_str()));
        }
        float Real(const char* key, const char* fallback) const
        {
            char text[128] = {};
            // The fallback serves twice: as the text of a missing key, and as the number when the
            // key's text cannot be parsed.
            win::GetPrivateProfileString(section.c_str(), key, fallback, text, sizeof text, path.c_str());
            return ParseReal(text, ParseReal(fallback, 0.0f));
        }
    };

    std::string PresetNumberText(float value)
    {
        char text[32];
        // Nine significant digits tell any two floats apart, so a value just past a limit does not
        // print as the limit: the next float after 1000000 shows as 1000000.06.
        std::snprintf(text, sizeof text, "%.9g", double(value));
        return text;
    }

    /// The highest gain a curve value may hold: 120 dB, the whole span the
    /// display's level axis covers.
    constexpr float kMostCurveGain = 1.0e6f;

    /// Up to 1024 little-endian floats of the curve file (as many as the
    /// curve buffer takes); false, with what is wrong in `why`, when one of
    /// them is not a linear gain (NaN, infinite, below 0 or above 120 dB).
    bool ReadCurveFile(CFFTRestorationEngine& engine, const fs::path& file, std::vector<float>& gains, std::string& why)
    {
        int const entries = engine.paramStore->GetFilterBufferEntries(kFilterCurveBufferId);
        // Without a curve buffer there is nothing to fill, so `gains` stays empty and the call
        // counts as a success.
        if (!engine.paramStore->GetFilterBuffer(kFilterCurveBufferId, 0) || entries <= 0)
            return true;
        std::ifstream in(file, std::ios::binary);
        unsigned char bytes[4096] = {};
        in.read(reinterpret_cast<char*>(bytes), sizeof bytes);
        // The count is the least of the whole floats read, the buffer's entries and 1024, which
        // keeps the caller's later copy inside the buffer. A trailing part of a float is dropped:
        // 10 bytes give 2 gains.
        int const floats = std::min(int(in.gcount()) / 4, std::min(entries, 1024));
        gains.resize(size_t(std::max(floats, 0)));
        for (int i = 0; i < floats; ++i) {
            // Building the word byte by byte makes the result independent of the machine's byte
            // order: 00 00 80 3F becomes 0x3F800000, which is 1.0.
            uint32_t const word = uint32_t(bytes[4 * i]) | uint32_t(bytes[4 * i + 1]) << 8
                | uint32_t(bytes[4 * i + 2]) << 16 | uint32_t(bytes[4 * i + 3]) << 24;
            float gain = 0.0f;
            std::memcpy(&gain, &word, 4);
            if (!std::isfinite(gain) || gain < 0.0f || gain > kMostCurveGain) {
                why = file.string() + ": the gain of bin " + std::to_string(i) + " is " + PresetNumberText(gain)
                    + "; a filter curve holds gains from 0 to 1000000 (120 dB).";
                return false;
            }
            gains[size_t(i)] = gain;
        }
        return true;
    }

    /// The real of `key` when it lies in [lowest, highest]; false, with what
    /// is wrong in `why`, when not (NaN and infinities included).
    bool PresetRealInRange(const Ini& ini, const char* key, const char* fallback, float lowest, float highest, float& value,
        std::string& why)
    {
        value = ini.Real(key, fallback);
        // Both limits belong to the range: for "LevelFigure" 20 passes and 20.5 is refused.
        // `value` receives the rejected number as well, so callers pass a local and store it after
        // the check.
        if (std::isfinite(value) && value >= lowest && value <= highest)
            return true;
        why = ini.path + ": \"" + key + "\" is " + PresetNumberText(value) + "; it must lie from " + PresetNumberText(lowest) + " to "
            + PresetNumberText(highest) + ".";
        return false;
    }

    // Sets the window mode and the stored filter mode from one code, replacing whatever filter
    // mode was stored before.
    void ApplyPrecision(CFFTRestorationEngine& engine, int code)
    {
        SetWindowModeByPrecision(engine, code);
        engine.paramStore->SetValue(kDehisserFilterModeId, float(code), false);
    }

} // namespace

fs::path PresetFolder()
{
    fs::path const folder = ProgramFolder() / "fx-preset";
    std::error_code ec;
    fs::create_directory(folder, ec);
    return folder;
}

std::vector<std::string> ListPresetNames(bool filterMode)
{
    std::string const extension = filterMode ? ".frf" : ".deh";
    // The set sorts the names and merges files whose extensions differ only in letter case, such
    // as a.frf and a.FRF.
    std::set<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(PresetFolder(), ec), end; !ec && it != end; it.increment(ec)) {
        std::string const file = it->path().filename().string();
        if (file.size() > extension.size() && Lower(it->path().extension().string()) == extension
            && it->is_regular_file(ec))
            names.insert(it->path().stem().string());
    }
    return { names.begin(), names.end() };
}

bool LoadFilterPreset(CFFTRestorationEngine& engine, const std::string& name)
{
    if (name == " " || name == kPresetFromEditorText || !PlainName(name))
        return false;
    EngineControlState const& control = *engine.controlState;
    bool const filterMode = control.filterMode && !control.dehisserMode;
    // Exactly one of the two flags must be set; with both or neither the load is refused.
    bool const dehisserMode = !control.filterMode && control.dehisserMode;
    if (!filterMode && !dehisserMode)
        return false;
    if (engine.settingsSnapshot)
        engine.settingsSnapshot->fftSize = engine.spectrumSettings->fftSize;

    fs::path const folder = PresetFolder();
    // The size test demands at least one character before ".dhf". "Hum.DHF" gives the settings
    // file Hum.DHF and the curve Hum.dhfx.
    bool const dhf = name.size() > 4 && EndsWithNoCase(name, ".dhf");
    fs::path settings;
    fs::path curve;
    if (dhf) {
        settings = folder / name;
        curve = folder / (name.substr(0, name.size() - 4) + ".dhfx");
    } else if (filterMode) {
        settings = folder / (name + ".frf");
        curve = folder / (name + ".frfx");
    } else {
        settings = folder / (name + ".deh");
    }
    std::error_code ec;
    if (!fs::is_regular_file(settings, ec))
        return false;
    // Only a preset with the extension "frf" needs its curve file. A ".dhf" preset without one
    // still loads, and the gains in the curve buffer stay as they are.
    if (filterMode && !dhf && !fs::is_regular_file(curve, ec))
        return false;

    CFFTParameterStore& store = *engine.paramStore;
    Ini ini { settings.string(), filterMode ? (EndsWithNoCase(name, "dhf") ? "Dehisser" : "FFT-Filter-Parameter") : "Dehisser" };
    if (filterMode) {
        // Everything is checked before anything changes: a preset with a
        // value outside its range is refused whole.
        std::vector<float> gains;
        float level = 0.0f, contained = 1.0f;
        std::string why;
        // The checks stop at the first failure, so `why` describes that one alone.
        if ((!curve.empty() && fs::is_regular_file(curve, ec) && !ReadCurveFile(engine, curve, gains, why))
            || !PresetRealInRange(ini, "LevelFigure", "0.0", -40.0f, 20.0f, level, why)
            || !PresetRealInRange(ini, "Vol2old", "1.0", -20.0f, 20.0f, contained, why)) {
            MessageBoxText(("The preset \"" + name + "\" is not loaded. " + why).c_str());
            return false;
        }
        // Entries past the gains read keep their former values: a file of 512 gains changes
        // entries 0 to 511.
        if (float* buffer = store.GetFilterBuffer(kFilterCurveBufferId, 0))
            std::copy(gains.begin(), gains.end(), buffer);
        store.SetValue(kFilterLevelId, level, false);
        store.SetValue(kFilterPreviousLevelId, contained, false);
        engine.spectrumBuffers->previousFilterVolume = contained;
        store.SetValue(kFilterBypassId, float(ini.Int("BypFilter", 0)), false);
        store.SetValue(kFilterScrollYId, float(ini.Int("ScrollY", 500)), false);
        store.SetValue(kFilterScrollXId, float(ini.Int("ScrollX", 1)), false);
        store.SetValue(kFilterCurveScrollYId, float(ini.Int("ScrollYFilter", 500)), false);
        store.SetValue(kFilterZoomXId, float(ini.Int("ZoomX", 0)), false);
        store.SetValue(kFilterNoteLabelsId, float(ini.Int("ShowNotes", 1)), false);
        // Must follow the ZoomX and ScrollX lines, because a range from 1 to 3 replaces both: with
        // Range=3 a ZoomX of 5 ends as 26 and ScrollX as 1000. Any other number keeps the pair
        // read from the file.
        switch (ini.Int("Range", 0)) {
        case 1:
            store.SetValue(kFilterZoomXId, 1.0f, false);
            store.SetValue(kFilterScrollXId, 1.0f, false);
            break;
        case 2:
            store.SetValue(kFilterZoomXId, 69.0f, false);
            store.SetValue(kFilterScrollXId, 1.0f, false);
            break;
        case 3:
            store.SetValue(kFilterZoomXId, 26.0f, false);
            store.SetValue(kFilterScrollXId, 1000.0f, false);
            break;
        default:
            break;
        }
    } else {
        store.SetValue(kDehisserStrengthId, float(ini.Int("Absorption", 20)), false);
        store.SetValue(kDehisserMixId, float(ini.Int("Mix", 0)), false);
        store.SetValue(kDehisserBypassId, float(ini.Int("BypDehiss", 0)), false);
        store.SetValue(kDehisserInversionId, float(ini.Int("FlagDehissInvers", 0)), false);
        // Provisional: a precision or smoothing key recognized below overwrites this mode.
        store.SetValue(kDehisserFilterModeId, float(ini.Int("ModeFilter", 2)), false);
        Ini const dehisser { ini.path, "Dehisser" };
        // The order decides, as the later key wins: a realtime precision of 8 applies code 1, then
        // a "Filter_Precision" of 3 changes it to 2. Other numbers, and the 0 of a missing key,
        // apply nothing.
        for (const char* key : { "Filter_Precision_Realtime", "Filter_Precision" }) {
            int const precision = dehisser.Int(key, 0);
            if (precision == 8)
                ApplyPrecision(engine, 1);
            else if (precision == 3)
                ApplyPrecision(engine, 2);
        }
        // The fallback 999 matches neither branch, so a missing key leaves the mode reached so
        // far. A 0 or 1 overrides both precision keys.
        int const smooth = dehisser.Int("SmoothIfPossible", 999);
        if (smooth == 1)
            ApplyPrecision(engine, 1);
        else if (smooth == 0)
            ApplyPrecision(engine, 2);
    }
    // Read in both modes, from the section chosen for `ini`.
    store.SetValue(kFilterDrawModeId, float(ini.Int("Drawmode", 1)), false);
    store.SetValue(kFilterFrequencyScaleId, float(ini.Int("Freq_lin_vs_log", 2)), false);
    store.SetValue(kFilterLevelScaleId, float(ini.Int("dB_lin_vs_log", 2)), false);

    // The axis mappings prefer this size to the settings' FFT size, so it has to follow the size
    // in use.
    engine.spectrumBuffers->displayFftSize = engine.spectrumSettings->fftSize;
    LoadEditorDisplaySettings(engine);
    AllocateEngineBuffers(engine);
    return true;
}

} // namespace vistrel
