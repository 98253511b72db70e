/*
 * Keeps the damping settings between the ini file, a dialog run and the dialog's text fields.
 * LoadTrackDamping fills the values and a `loaded` copy, the setters change the values alone, and
 * SaveTrackDamping compares the two to decide which keys to write. A separate `backup` copy serves
 * undo: BackupTrackDamping before the changes, then either RestoreTrackDamping or
 * DropTrackDampingBackup. A save ends the cycle by discarding both copies, so another save writes
 * nothing until the next load.
 */
#include "audio/TrackDampingSettings.h"

#include "audio/RecordTakeWindow.h"
#include "platform/ProgramFolder.h"
#include "platform/win/Profile.h"

#include <QWidget>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>

namespace vistrel {

namespace {

    constexpr int32_t kRatios[3] = { 6, 9, 12 };

    // Reads the number at the start of a text with from_chars, which ignores the locale but skips
    // neither blanks nor a plus sign, so both are stepped over here. Text after the number is
    // ignored: " +1.5 s" gives 1.5. No number, or one out of double's range, gives nullopt.
    std::optional<double> ScanNumber(const std::string& text)
    {
        size_t start = text.find_first_not_of(" \t");
        if (start == std::string::npos)
            return std::nullopt;
        if (text[start] == '+')
            ++start;
        double value = 0.0;
        auto const [rest, error] = std::from_chars(text.data() + start, text.data() + text.size(), value);
        if (error != std::errc() || rest == text.data() + start)
            return std::nullopt;
        return value;
    }

    // Locale-independent text for the ini file, matching what ScanNumber reads. A value too long
    // for the 64 characters becomes "0.000000".
    std::string SixDecimals(double value)
    {
        char text[64];
        auto const result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
        return result.ec == std::errc() ? std::string(text, result.ptr) : "0.000000";
    }

    // A missing key comes back as the default's own text, 0.7f as "0.700000"; an entry that holds
    // no number falls back to the default through value_or.
    double ReadDouble(const char* key, double defaultValue)
    {
        std::string const ini = ProgramIniPath().string();
        std::string const defaultText = SixDecimals(defaultValue);
        char buffer[260] = {};
        win::GetPrivateProfileString(kTrackDampingSection, key, defaultText.c_str(), buffer, sizeof buffer, ini.c_str());
        return ScanNumber(buffer).value_or(defaultValue);
    }

    void WriteDouble(const char* key, double value)
    {
        std::string const ini = ProgramIniPath().string();
        win::WritePrivateProfileString(kTrackDampingSection, key, SixDecimals(value).c_str(), ini.c_str());
    }

} // namespace

void LoadTrackDamping(TrackDampingSettings& settings, int32_t creationFlag)
{
    // Resets every value, the show count and the controls state included, so the defaults passed
    // to the reads below are the struct's own.
    settings.values = TrackDampingValues {};
    settings.backup.reset();
    settings.loaded.reset();
    settings.creationFlag = creationFlag;
    TrackDampingValues& v = settings.values;
    v.fadeInTime = float(ReadDouble("FadeInTime", v.fadeInTime));
    v.fadeOutTime = float(ReadDouble("FadeOutTime", v.fadeOutTime));
    double const ratio = ReadDouble("Ratio", RatioDb(settings, -1));
    // Only exactly 6 and 12 select the outer steps. A file value of 7.5 becomes index 1, and since
    // SaveTrackDamping compares indices, 7.5 is not overwritten by 9 while the index stays 1.
    v.ratioIndex = ratio == 6.0 ? 0 : ratio == 12.0 ? 2 : 1;
    std::string const ini = ProgramIniPath().string();
    v.soundtracksOnly = int32_t(win::GetPrivateProfileInt(kTrackDampingSection, "Soundtracks only", 0, ini.c_str()));
    settings.loaded = std::make_unique<TrackDampingValues>(v);
}

void SaveTrackDamping(TrackDampingSettings& settings)
{
    settings.backup.reset();
    if (!settings.loaded)
        return;
    TrackDampingValues const& v = settings.values;
    // A reference into the loaded copy, so that copy may be released only after the last
    // comparison. A value changed and then set back is not written.
    TrackDampingValues const& was = *settings.loaded;
    if (v.fadeInTime != was.fadeInTime)
        WriteDouble("FadeInTime", v.fadeInTime);
    if (v.fadeOutTime != was.fadeOutTime)
        WriteDouble("FadeOutTime", v.fadeOutTime);
    if (v.ratioIndex != was.ratioIndex)
        WriteDouble("Ratio", RatioDb(settings, -1));
    if (v.soundtracksOnly != was.soundtracksOnly) {
        std::string const ini = ProgramIniPath().string();
        win::WritePrivateProfileString(
            kTrackDampingSection, "Soundtracks only", std::to_string(v.soundtracksOnly).c_str(), ini.c_str());
    }
    settings.loaded.reset();
}

void BackupTrackDamping(TrackDampingSettings& settings)
{
    // Replaces any earlier backup, so only one step can be undone.
    settings.backup = std::make_unique<TrackDampingValues>(settings.values);
}

void DropTrackDampingBackup(TrackDampingSettings& settings) { settings.backup.reset(); }

void RestoreTrackDamping(TrackDampingSettings& settings)
{
    if (!settings.backup)
        return;
    // Puts back the whole set, showCount and controlsEnabled included; the loaded copy stays, so a
    // later save still compares with the file's values.
    settings.values = *settings.backup;
    settings.backup.reset();
}

bool SetRatioIndex(TrackDampingSettings& settings, int32_t index)
{
    if (index < 0 || index > 2)
        return false;
    settings.values.ratioIndex = index;
    return true;
}

int32_t RatioDb(const TrackDampingSettings& settings, int32_t index)
{
    if (index < 0)
        index = settings.values.ratioIndex;
    return index >= 0 && index <= 2 ? kRatios[index] : -1;
}

float FadeTimeFromText(const std::string& text)
{
    std::optional<double> const value = ScanNumber(text);
    if (!value)
        return kDefaultFadeTime;
    // "5" gives 2.0 and "0" gives 0.1.
    return float(std::clamp(*value, 0.1, 2.0));
}

void SetFadeInText(TrackDampingSettings& settings, const std::string& text)
{
    settings.values.fadeInTime = FadeTimeFromText(text);
}

void SetFadeOutText(TrackDampingSettings& settings, const std::string& text)
{
    settings.values.fadeOutTime = FadeTimeFromText(text);
}

std::string FadeTimeText(float seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", double(seconds));
    return text;
}

std::string FadeInText(const TrackDampingSettings& settings) { return FadeTimeText(settings.values.fadeInTime); }
std::string FadeOutText(const TrackDampingSettings& settings) { return FadeTimeText(settings.values.fadeOutTime); }

void EnableDampingControls(TrackDampingSettings& settings, int32_t state)
{
    // Stored before the window is looked up, so the state is kept even when no record window is
    // open.
    settings.values.controlsEnabled = state;
    QWidget* window = RecordWindowWidget();
    if (!window)
        return;
    // The controls are found by their number as object name; numbers the window does not have are
    // skipped.
    for (int id : kDampingControls)
        if (QWidget* control = window->findChild<QWidget*>(QString::number(id)))
            control->setEnabled(state != 0);
}

void CountDampingShow(TrackDampingSettings& settings) { ++settings.values.showCount; }

} // namespace vistrel
