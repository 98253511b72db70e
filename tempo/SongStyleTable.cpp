/*
 * Reads, edits and writes a table of style entries held as one text in the program's ini file.
 * ReadStyleTable supplies the text, SplitStyleEntries cuts it into entries, and FindStyleEntry
 * with StyleEntryInstruments looks one up. PutStyleEntryFirst builds a new text with the latest
 * choice in front, which WriteStyleTable stores. The functions keep no state between calls.
 */
#include "tempo/SongStyleTable.h"

#include "platform/ProgramFolder.h"
#include "platform/win/Profile.h"

#include <algorithm>
#include <cctype>

namespace vistrel {

namespace {

    constexpr const char* kSection = "SongWizard";
    // Includes the terminating zero, so 1023 characters of a table are usable.
    constexpr unsigned kValueBytes = 1024;

    std::string Lower(std::string text)
    {
        // tolower is undefined for negative values, so characters above 127 must pass as unsigned
        // char.
        std::transform(
            text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return text;
    }

    std::string WithoutSemicolon(const std::string& entry)
    {
        return !entry.empty() && entry.back() == ';' ? entry.substr(0, entry.size() - 1) : entry;
    }

} // namespace

std::string DefaultStyleTable(const std::string& tableName)
{
    if (tableName == "Basic_6A")
        return "TechTran:Drums,Bass,Pads,Sequence;House:Drums,Bass,Percussion,Synth;";
    if (tableName == "Basic_6B")
        return "Clubsounds:Drums,Bass,Pads,Sequence;Freestyle:Drums,Breakbeats,Bass,Melo;HipHop:Drums,Bass,"
               "Vocals;"
               "Latin:Drums,Bass,Horns;";
    if (tableName == "Basic_6C")
        return "Trance:Drums,Bass,Arp,Synths;Disco:Drums,Bass,Keyboard,Organ;BigBeat:Drums,Bass,Organ;";
    return {};
}

std::string ReadStyleTable(const std::string& tableName)
{
    if (tableName.empty())
        return {};
    std::string const ini = ProgramIniPath().string();
    // The default goes in as the profile call's fallback, so a table that was never stored still
    // yields its built-in entries.
    std::string const fallback = DefaultStyleTable(tableName);
    char buffer[kValueBytes] = {};
    win::GetPrivateProfileString(
        kSection, tableName.c_str(), fallback.c_str(), buffer, kValueBytes, ini.c_str());
    return buffer;
}

bool WriteStyleTable(const std::string& tableName, const std::string& text)
{
    if (tableName.empty())
        return false;
    std::string const ini = ProgramIniPath().string();
    return win::WritePrivateProfileString(kSection, tableName.c_str(), text.c_str(), ini.c_str()) != 0;
}

std::vector<std::string> SplitStyleEntries(const std::string& text)
{
    // "A:x;B:y" gives "A:x;" and "B:y". Nothing is dropped, so joining the entries restores the
    // text, which PutStyleEntryFirst relies on.
    std::vector<std::string> entries;
    size_t begin = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == ';') {
            entries.push_back(text.substr(begin, i + 1 - begin));
            begin = i + 1;
        }
    if (begin < text.size())
        entries.push_back(text.substr(begin));
    return entries;
}

std::string StyleEntryName(const std::string& entry)
{
    size_t const colon = entry.find(':');
    return colon == std::string::npos ? WithoutSemicolon(entry) : entry.substr(0, colon);
}

std::vector<std::string> StyleEntryInstruments(const std::string& entry)
{
    std::vector<std::string> names;
    size_t const colon = entry.find(':');
    if (colon == std::string::npos)
        return names;
    std::string const list = WithoutSemicolon(entry.substr(colon + 1));
    size_t begin = 0;
    for (;;) {
        size_t const comma = list.find(',', begin);
        std::string const name
            = list.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin);
        // Empty names are skipped: "House:Drums,,Bass;" gives Drums and Bass, and "House:;" gives
        // none.
        if (!name.empty())
            names.push_back(name);
        if (comma == std::string::npos)
            break;
        begin = comma + 1;
    }
    return names;
}

int FindStyleEntry(const std::vector<std::string>& entries, const std::string& style)
{
    // The colon belongs to the prefix, so that "Trance" does not match an entry named
    // "Trancecore".
    std::string const prefix = Lower(style + ":");
    for (size_t i = 0; i < entries.size(); ++i)
        if (Lower(entries[i]).rfind(prefix, 0) == 0)
            return int(i);
    return -1;
}

std::string PutStyleEntryFirst(
    const std::string& text, const std::string& style, const std::vector<std::string>& instruments)
{
    std::vector<std::string> entries = SplitStyleEntries(text);
    // Removes the first match; a further entry of the same style would stay behind the new one.
    if (int const old = FindStyleEntry(entries, style); old >= 0)
        entries.erase(entries.begin() + old);
    std::string result = style + ":";
    for (size_t i = 0; i < instruments.size(); ++i)
        result += (i ? "," : "") + instruments[i];
    result += ";";
    // Just the last entry can lack its ';' and it stays last, so no separator is needed.
    // "Trance:Drums;House:Bass;" with House and Drums, Bass becomes
    // "House:Drums,Bass;Trance:Drums;".
    for (const std::string& entry : entries)
        result += entry;
    return result;
}

} // namespace vistrel
