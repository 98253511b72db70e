/*
 * Reads a sound pool from disk into memory and answers the song wizard's questions from that copy.
 * The constructor reads BPM.inf and the style table once, then Scan sorts the WAVE files of each
 * sub-folder into main loops, intros and endings by their parsed names. The instrument getters
 * look up these lists by index and ignore the style argument; an index out of range gives an empty
 * text or 0. Scan alone changes the instrument list, and RetryMedium runs it again.
 */
#include "tempo/FolderSoundPool.h"

#include "engine/wave/MediaOpen.h"
#include "explorer/SoundPoolCatalog.h"
#include "platform/win/Profile.h"
#include "tempo/SongStyleTable.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace vistrel {

namespace {

    namespace fs = std::filesystem;

    constexpr int kRepeatCount = 2;
    constexpr int kMostVariations = 9;

    std::string Lower(std::string text)
    {
        std::transform(
            text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return text;
    }

    bool EqualNoCase(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

    bool EndsWithNoCase(const std::string& text, const std::string& tail)
    {
        // Only the text is lower-cased here, so `tail` must be passed in lower case.
        return text.size() >= tail.size() && Lower(text.substr(text.size() - tail.size())) == tail;
    }

    bool LessNoCase(const std::string& a, const std::string& b)
    {
        std::string const la = Lower(a);
        std::string const lb = Lower(b);
        // Names that differ only in case fall back to the exact comparison, so their order does
        // not depend on how the directory lists them.
        return la != lb ? la < lb : a < b;
    }

    // The group without blanks, '_' and '-' at its end.
    std::string TrimGroup(std::string group)
    {
        while (!group.empty() && (group.back() == ' ' || group.back() == '_' || group.back() == '-'))
            group.pop_back();
        return group;
    }

    std::string IniValue(const std::string& ini, const char* section, const char* key)
    {
        char buffer[260] = {};
        win::GetPrivateProfileString(section, key, "", buffer, sizeof buffer, ini.c_str());
        return buffer;
    }

} // namespace

FolderSoundPool::FolderSoundPool(const std::string& folder)
    : m_folder(folder)
{
    if (!m_folder.empty() && m_folder.back() != '/')
        m_folder += '/';
    std::string const ini = m_folder + "BPM.inf";
    m_tableName = IniValue(ini, "SongWizard", "StyleTable");
    m_copyToHardDisk = IsCdRomPath(m_folder) || IniValue(ini, "SongWizard", "CopyToHardDisk") == "1";
    for (const std::string& entry : SplitStyleEntries(ReadStyleTable(m_tableName)))
        if (std::string const name = StyleEntryName(entry); !name.empty())
            m_styles.push_back(name);
    // A missing table, or one without usable names, still yields one style, so the style list is
    // never empty after construction.
    if (m_styles.empty()) {
        std::string name;
        m_styles.push_back(
            LastFolderName(m_folder, name, 0) && !name.empty() ? name : std::string("Sound pool"));
    }
    Scan();
}

// Rebuilds the instrument list, sorted without regard to case so that an unchanged folder gives
// the same indexes again. Pointers from InstrumentAt or Parts become invalid here.
void FolderSoundPool::Scan()
{
    m_instruments.clear();
    std::error_code ec;
    std::vector<fs::path> folders;
    for (fs::directory_iterator it(m_folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec))
            folders.push_back(it->path());
    std::sort(folders.begin(), folders.end(), [](const fs::path& a, const fs::path& b) {
        return LessNoCase(a.filename().string(), b.filename().string());
    });
    for (const fs::path& folder : folders) {
        Instrument instrument;
        instrument.name = folder.filename().string();
        std::vector<std::string> names;
        std::error_code inner;
        for (fs::directory_iterator it(folder, inner), end; !inner && it != end; it.increment(inner))
            if (it->is_regular_file(inner) && EqualNoCase(it->path().extension().string(), ".wav"))
                names.push_back(it->path().filename().string());
        std::sort(names.begin(), names.end(), LessNoCase);
        for (const std::string& name : names) {
            Loop loop;
            loop.name = name;
            ParseLoopName(name, loop.group, loop.variation);
            // The test looks at the parsed group, so a number does not hide the mark:
            // "Bass_Intro2.wav" has the group "Bass_Intro" and variation 2 and goes to the intros.
            if (EndsWithNoCase(loop.group, "intro"))
                instrument.intros.push_back(loop);
            else if (EndsWithNoCase(loop.group, "end"))
                instrument.endings.push_back(loop);
            else
                instrument.main.push_back(loop);
        }
        if (!instrument.main.empty() || !instrument.intros.empty() || !instrument.endings.empty())
            m_instruments.push_back(std::move(instrument));
    }
}

const FolderSoundPool::Instrument* FolderSoundPool::InstrumentAt(int instrument) const
{
    return instrument >= 0 && instrument < int(m_instruments.size()) ? &m_instruments[size_t(instrument)]
                                                                     : nullptr;
}

// Collects the main loops usable in `variation`, in name order. Unnumbered loops (-1) match
// whatever variation is asked for, so two variations can share a part. The pointers lead into
// m_instruments and hold until the next Scan.
std::vector<const FolderSoundPool::Loop*> FolderSoundPool::Parts(int instrument, int variation) const
{
    std::vector<const Loop*> parts;
    if (const Instrument* i = InstrumentAt(instrument))
        for (const Loop& loop : i->main)
            if (loop.variation == variation || loop.variation == -1)
                parts.push_back(&loop);
    return parts;
}

std::string FolderSoundPool::GetStyleName(int style)
{
    return style >= 0 && style < int(m_styles.size()) ? m_styles[size_t(style)] : std::string();
}

void FolderSoundPool::SetCurrentStyle(int style)
{
    m_currentStyle = style >= 0 && style < int(m_styles.size()) ? style : -1;
}

std::string FolderSoundPool::GetInstrumentName(int, int instrument)
{
    const Instrument* i = InstrumentAt(instrument);
    return i ? i->name : std::string();
}

int FolderSoundPool::GetSampleCount(int, int instrument)
{
    const Instrument* i = InstrumentAt(instrument);
    return i ? int(i->main.size()) : 0;
}

std::string FolderSoundPool::GetSampleName(int, int instrument, int sample)
{
    const Instrument* i = InstrumentAt(instrument);
    return i && sample >= 0 && sample < int(i->main.size()) ? i->main[size_t(sample)].name : std::string();
}

int FolderSoundPool::GetRepeatCount(int, int instrument, int sample)
{
    const Instrument* i = InstrumentAt(instrument);
    return i && sample >= 0 && sample < int(i->main.size()) ? kRepeatCount : 0;
}

// One numbered main loop is enough to make the whole instrument follow the pattern.
bool FolderSoundPool::IsPatternInstrument(int, int instrument)
{
    const Instrument* i = InstrumentAt(instrument);
    return i && std::any_of(i->main.begin(), i->main.end(), [](const Loop& l) { return l.variation > 0; });
}

// Gives the highest variation number, not how many there are: loops 1 and 4 give 4, a loop
// numbered 12 counts as 9, and unnumbered loops alone give 0.
int FolderSoundPool::GetVariationCount(int, int instrument)
{
    int count = 0;
    if (const Instrument* i = InstrumentAt(instrument))
        for (const Loop& loop : i->main)
            count = std::max(count, std::min(loop.variation, kMostVariations));
    return count;
}

int FolderSoundPool::GetPartCount(int, int instrument, int variation)
{
    return int(Parts(instrument, variation).size());
}

std::string FolderSoundPool::GetPartName(int, int instrument, int variation, int part)
{
    std::vector<const Loop*> const parts = Parts(instrument, variation);
    return part >= 0 && part < int(parts.size()) ? parts[size_t(part)]->name : std::string();
}

// The arguments change meaning with the kind of instrument. For a pattern instrument, `current` is
// a group name and `k` the variation wanted; otherwise `current` is a loop name whose group is
// parsed out, and `k` is a zero-based position among that group's main loops. No match gives an
// empty string.
std::string FolderSoundPool::GetFollowUp(int style, int instrument, const std::string& current, int k)
{
    const Instrument* i = InstrumentAt(instrument);
    if (!i || current.empty())
        return {};
    if (IsPatternInstrument(style, instrument)) {
        // The loop of the current group in the bar's variation.
        for (const Loop& loop : i->main)
            if (EqualNoCase(loop.group, current) && loop.variation == k)
                return loop.name;
        return {};
    }
    // The k-th loop of the current loop's group.
    std::string group;
    int variation = -1;
    ParseLoopName(current, group, variation);
    int n = 0;
    for (const Loop& loop : i->main)
        if (EqualNoCase(loop.group, group) && n++ == k)
            return loop.name;
    return {};
}

// Splits a file name into group and trailing number: "Bass_03.wav" becomes "Bass_03", its digits
// start at index 5, so the variation is 3 and the group, once trimmed, "Bass". Scan, GetFollowUp
// and GetGroupName share this, so a change here regroups the whole pool.
void FolderSoundPool::ParseLoopName(const std::string& name, std::string& group, int& variation)
{
    std::string base = fs::path(name).filename().string();
    if (size_t const dot = base.rfind('.'); dot != std::string::npos && dot > 0)
        base.erase(dot);
    size_t digits = base.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(base[digits - 1])))
        --digits;
    variation = -1;
    // At most four digits count as a variation, which also keeps stoi in range; a longer run, as
    // in "Take20240", stays part of the group.
    if (digits < base.size() && base.size() - digits <= 4)
        variation = std::stoi(base.substr(digits));
    else
        digits = base.size();
    // A number of 0 counts as no number, but its digits are still cut from the group: "Loop0"
    // gives "Loop" and -1.
    if (variation == 0)
        variation = -1;
    group = TrimGroup(base.substr(0, digits));
}

// Also removes the intro or end mark, so the intro "Bass_Intro2.wav" and the main loop "Bass3.wav"
// both give "Bass".
std::string FolderSoundPool::GetGroupName(int, const std::string& path)
{
    std::string group;
    int variation = -1;
    ParseLoopName(path, group, variation);
    for (const char* mark : { "intro", "end" })
        if (EndsWithNoCase(group, mark)) {
            group = TrimGroup(group.substr(0, group.size() - std::char_traits<char>::length(mark)));
            break;
        }
    return group;
}

int FolderSoundPool::GetIntroCount(int, int instrument)
{
    const Instrument* i = InstrumentAt(instrument);
    return i ? int(i->intros.size()) : 0;
}

std::string FolderSoundPool::GetIntroName(int, int instrument, int intro)
{
    const Instrument* i = InstrumentAt(instrument);
    return i && intro >= 0 && intro < int(i->intros.size()) ? i->intros[size_t(intro)].name : std::string();
}

int FolderSoundPool::GetEndingCount(int, int instrument)
{
    const Instrument* i = InstrumentAt(instrument);
    return i ? int(i->endings.size()) : 0;
}

std::string FolderSoundPool::GetEndingName(int, int instrument, int ending)
{
    const Instrument* i = InstrumentAt(instrument);
    return i && ending >= 0 && ending < int(i->endings.size()) ? i->endings[size_t(ending)].name
                                                               : std::string();
}

// Needs a BPM.inf for the path with a filled HarmonyTable section. The parent folder's name is
// then taken as the instrument and must not be among the names read as exceptions.
bool FolderSoundPool::HasHarmonies(const std::string& path)
{
    std::string ini;
    if (!GetBpmInfPath(path, ini))
        return false;
    char keys[256] = {};
    // A null key asks for the section's key names, so a result of 0 means the section is missing
    // or empty.
    if (win::GetPrivateProfileString("HarmonyTable", nullptr, "", keys, sizeof keys, ini.c_str()) == 0)
        return false;
    std::string instrument;
    if (!GetParentFolderName(path, instrument, 0))
        return true;
    std::vector<std::string> without;
    ReadInstrumentsWithoutHarmonies(path, std::string(), without);
    return std::none_of(
        without.begin(), without.end(), [&](const std::string& n) { return EqualNoCase(n, instrument); });
}

bool FolderSoundPool::IsMediumPresent()
{
    std::error_code ec;
    return fs::is_directory(m_folder, ec);
}

bool FolderSoundPool::RetryMedium()
{
    if (!IsMediumPresent())
        return false;
    // Only the instruments are read again; table name, styles and copy flag keep their values from
    // construction.
    Scan();
    return true;
}

} // namespace vistrel
