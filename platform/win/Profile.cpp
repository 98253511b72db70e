/*
 * Ini files are handled as lists of text lines. Past its argument checks, a public call takes the
 * one mutex, loads the whole file into an IniFile, finds sections and keys by parsing lines on
 * demand, and copies the answer out or edits the lines. Nothing stays in memory between calls.
 * Only the write call stores the lines back, and only when an edit reports a change. Parsed names
 * and values are views into the lines, so they must not be used once those lines have been altered
 * or moved.
 */
#include "platform/win/Profile.h"

#include "platform/AtomicWrite.h"
#include "platform/ProgramFolder.h"
#include "platform/Text.h"
#include "platform/TextCase.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace win {

namespace {

// One lock for every ini file: the calls are short and rare, and a
// read-modify-write of one file must not interleave with another.
std::mutex g_profileMutex;

// The defaults describe a file that does not exist yet: no lines, "\n" ends and no byte order
// mark. A write to a missing file starts from them.
struct IniFile {
    std::vector<std::string> lines;  // without their line ends
    std::string eol = "\n";
    bool bom = false;
};

// A write goes on with an empty file after Missing but gives up after Failed, because it would
// otherwise replace contents it could not read.
enum class ReadResult { Ok, Missing, Failed };

// Covers the lines from header up to, but not including, end. The name points into the header
// line, so inserting or erasing lines can make the whole span stale.
struct SectionSpan {
    std::string_view name;
    size_t header = 0;  // index of the "[name]" line
    size_t end = 0;     // index after the section's last line
};

// Both views point into the line given to ParseKeyLine, which must outlive them.
struct KeyLine {
    std::string_view key;    // trimmed
    std::string_view value;  // trimmed, quotes kept
    size_t valueStart = 0;   // offset of the value in the line, after the blanks that follow '='
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Returns a view into the argument without copying; a text of blanks only becomes empty.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::filesystem::path ResolveIniPath(const char* fileName)
{
    std::string_view name(fileName);
    // A bare file name lives in the program folder, the way a bare name
    // lives in the system folder on Windows.
    if (name.find('/') == std::string_view::npos)
        return vistrel::ProgramFolder() / std::string(name);
    // A name with a '/' is used as given, so a relative one such as "conf/a.ini" depends on the
    // current directory, not on the program folder.
    return std::filesystem::path(std::string(name));
}

// Sets out only on Ok. Callers that ignore the result therefore go on with the empty IniFile they
// passed in.
ReadResult ReadIniFile(const std::filesystem::path& path, IniFile& out)
{
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status))
        return ReadResult::Missing;
    if (!std::filesystem::is_regular_file(status))
        return ReadResult::Failed;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return ReadResult::Failed;
    std::ostringstream raw;
    // For an empty file this sets the fail bit of raw, not of in, so a file of zero bytes still
    // reads as Ok with no lines.
    raw << in.rdbuf();
    if (in.bad())
        return ReadResult::Failed;
    std::string text = raw.str();
    IniFile file;
    // The mark is taken off before parsing, or it would stick to the first line and hide a
    // "[name]" header there. The flag lets WriteIniFile put it back.
    if (text.starts_with("\xEF\xBB\xBF")) {
        file.bom = true;
        text.erase(0, 3);
    }
    text = vistrel::DecodeFileText(text);
    // The first line break decides the line end for the whole file when it is rewritten. The test
    // for firstLf > 0 keeps the look at the preceding character inside the text.
    size_t firstLf = text.find('\n');
    if (firstLf != std::string::npos && firstLf > 0 && text[firstLf - 1] == '\r')
        file.eol = "\r\n";
    size_t pos = 0;
    // A final line break adds no empty line: "a\r\nb\r\n" gives just "a" and "b". The test for len
    // > 0 stops an empty line from looking at the character before its own start.
    while (pos < text.size()) {
        size_t lf = text.find('\n', pos);
        size_t stop = lf == std::string::npos ? text.size() : lf;
        size_t len = stop - pos;
        if (len > 0 && text[stop - 1] == '\r')
            --len;
        file.lines.emplace_back(text, pos, len);
        pos = lf == std::string::npos ? text.size() : lf + 1;
    }
    out = std::move(file);
    return ReadResult::Ok;
}

bool WriteIniFile(const std::filesystem::path& path, const IniFile& file)
{
    std::string text = file.bom ? "\xEF\xBB\xBF" : "";
    // The last line gets a line end too, even if the file was read without one.
    for (const auto& line : file.lines)
        text += line + file.eol;
    return vistrel::WriteFileAtomically(path, text);
}

std::optional<std::string_view> SectionHeaderName(std::string_view line)
{
    line = Trim(line);
    // Searching from the right lets a name contain ']' and ignores text after the last one: "[ a]b
    // ] x" gives "a]b". Since the line starts with '[', close is at least 1 and the length below
    // cannot wrap.
    size_t close = line.rfind(']');
    if (line.empty() || line.front() != '[' || close == std::string_view::npos)
        return std::nullopt;
    return Trim(line.substr(1, close - 1));
}

// Gives nothing for blank lines, comments, lines starting with '[', lines without '=' and lines
// with an empty key. The first '=' splits the line, so "a=b=c" has the key "a" and the value
// "b=c".
std::optional<KeyLine> ParseKeyLine(std::string_view line)
{
    std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#' || trimmed.front() == '[')
        return std::nullopt;
    // The search runs on the untrimmed line so that valueStart is an offset SetKey can cut at. In
    // " path = x" the '=' is at 6 and valueStart becomes 8.
    size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    KeyLine k;
    k.key = Trim(line.substr(0, eq));
    if (k.key.empty())
        return std::nullopt;
    k.valueStart = eq + 1;
    while (k.valueStart < line.size() && IsBlank(line[k.valueStart]))
        ++k.valueStart;
    k.value = Trim(line.substr(k.valueStart));
    return k;
}

// Lists the sections in file order. Lines above the first header belong to no span, so keys there
// are not found.
std::vector<SectionSpan> FindSections(const IniFile& file)
{
    std::vector<SectionSpan> spans;
    for (size_t i = 0; i < file.lines.size(); ++i) {
        if (auto name = SectionHeaderName(file.lines[i])) {
            if (!spans.empty())
                spans.back().end = i;
            // The end is provisional: the next header, if there is one, moves it back to its own
            // index.
            spans.push_back({ *name, i, file.lines.size() });
        }
    }
    return spans;
}

// Windows looks only at the first section of a name when a file repeats it.
std::optional<SectionSpan> FindSection(const IniFile& file, std::string_view name)
{
    for (const auto& span : FindSections(file))
        if (vistrel::EqualIgnoringCase(span.name, name))
            return span;
    return std::nullopt;
}

// Returns the index of the first match rather than the parsed line, so that SetKey can change the
// line in place.
std::optional<size_t> FindKeyLine(const IniFile& file, const SectionSpan& span, std::string_view key)
{
    for (size_t i = span.header + 1; i < span.end; ++i)
        if (auto k = ParseKeyLine(file.lines[i]); k && vistrel::EqualIgnoringCase(k->key, key))
            return i;
    return std::nullopt;
}

// Strips one pair only, and only if both ends are the same quote. Blanks inside the quotes
// survive; a lone quote is left as it is.
std::string_view Unquote(std::string_view v)
{
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

std::optional<std::string> LookUp(const IniFile& file, std::string_view section, std::string_view key)
{
    auto span = FindSection(file, section);
    if (!span)
        return std::nullopt;
    auto line = FindKeyLine(file, *span, key);
    if (!line)
        return std::nullopt;
    // The result is a copy because the file may be gone before the caller uses it. Parsing again
    // cannot fail, as FindKeyLine returns only lines that parsed.
    return std::string(Unquote(ParseKeyLine(file.lines[*line])->value));
}

// One byte is kept for the zero: "abcdef" with size 4 stores "abc" and returns 3.
DWORD CopyValue(std::string_view value, char* buffer, DWORD size)
{
    if (!buffer || size == 0)
        return 0;
    size_t n = vistrel::Utf8CutLength(value, size - 1);
    std::copy_n(value.data(), n, buffer);
    buffer[n] = '\0';
    return DWORD(n);
}

// A list of zero-terminated items ended by a second zero. Too long a list is
// cut to size-2 bytes (the Windows sign of truncation), here on a character
// boundary with the rest of the buffer zeroed.
DWORD CopyList(const std::vector<std::string>& items, char* buffer, DWORD size)
{
    if (!buffer || size == 0)
        return 0;
    std::string joined;
    for (const auto& item : items) {
        joined += item;
        joined += '\0';
    }
    // Each item already carries its own zero, so one more byte is needed for the second. The items
    // "a" and "bc" join to 5 bytes, need a size of 6 and return 5.
    if (joined.size() + 1 <= size) {
        std::memcpy(buffer, joined.data(), joined.size());
        buffer[joined.size()] = '\0';
        return DWORD(joined.size());
    }
    // With a size of 1 the subtraction below would wrap around.
    if (size < 2) {
        buffer[0] = '\0';
        return 0;
    }
    // At most size-2 bytes are copied, so the zeroing covers at least two bytes and the list still
    // ends properly. With "a", "bc" and size 5, three bytes are copied, two are zeroed and 3 is
    // returned.
    size_t n = vistrel::Utf8CutLength(joined, size - 2);
    std::copy_n(joined.data(), n, buffer);
    std::memset(buffer + n, 0, size - n);
    return DWORD(size - 2);
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

enum class Change { None, Changed };

// Removes all sections of this name. Taking only the first would bring a repeated one into view
// for FindSection.
Change DeleteSection(IniFile& file, std::string_view section)
{
    auto spans = FindSections(file);
    Change change = Change::None;
    // Going backwards, an erase moves only lines behind the spans still to be visited, so their
    // indices and name views stay good.
    for (auto it = spans.rbegin(); it != spans.rend(); ++it) {
        if (vistrel::EqualIgnoringCase(it->name, section)) {
            auto first = file.lines.begin();
            file.lines.erase(first + ptrdiff_t(it->header), first + ptrdiff_t(it->end));
            change = Change::Changed;
        }
    }
    return change;
}

Change DeleteKey(IniFile& file, std::string_view section, std::string_view key)
{
    auto span = FindSection(file, section);
    if (!span)
        return Change::None;
    // Every copy goes, so that a repeated key cannot reappear after deletion.
    Change change = Change::None;
    // The index is tested before it is decremented, so the body runs from end-1 down to header+1
    // and an erase does not shift the lines still to come.
    for (size_t i = span->end; i-- > span->header + 1;) {
        if (auto k = ParseKeyLine(file.lines[i]); k && vistrel::EqualIgnoringCase(k->key, key)) {
            file.lines.erase(file.lines.begin() + ptrdiff_t(i));
            change = Change::Changed;
        }
    }
    return change;
}

Change SetKey(IniFile& file, std::string_view section, std::string_view key, std::string_view value)
{
    auto span = FindSection(file, section);
    if (!span) {
        // An empty line sets the new section apart, unless the file is empty or already ends in a
        // blank line.
        if (!file.lines.empty() && !Trim(file.lines.back()).empty())
            file.lines.emplace_back();
        file.lines.push_back("[" + std::string(section) + "]");
        file.lines.push_back(std::string(key) + "=" + std::string(value));
        return Change::Changed;
    }
    if (auto index = FindKeyLine(file, *span, key)) {
        std::string& line = file.lines[*index];
        auto k = ParseKeyLine(line);
        // Compares the raw rest of the line, quotes and trailing blanks included. Setting x over
        // "x" in quotes therefore counts as a change.
        if (line.substr(k->valueStart) == value)
            return Change::None;
        // The key's spelling and the blanks around '=' stay as the user wrote them.
        line = line.substr(0, k->valueStart) + std::string(value);
        return Change::Changed;
    }
    // The new key goes right behind the last key line, or behind the header if there is none. With
    // the header at 0, keys at 1 and 2 and a blank line at 3, it is inserted at 3 and the blank
    // line stays before the next section.
    size_t insertAt = span->header + 1;
    for (size_t i = span->header + 1; i < span->end; ++i)
        if (ParseKeyLine(file.lines[i]))
            insertAt = i + 1;
    file.lines.insert(file.lines.begin() + ptrdiff_t(insertAt), std::string(key) + "=" + std::string(value));
    return Change::Changed;
}

}  // namespace

DWORD GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                              DWORD size, const char* fileName)
{
    if (!fileName)
        return CopyValue({}, buffer, size);
    std::lock_guard lock(g_profileMutex);
    IniFile file;
    // The result is ignored on purpose: without a readable file the lookups find nothing, which
    // leads to the default or to an empty list.
    ReadIniFile(ResolveIniPath(fileName), file);
    if (!section) {
        std::vector<std::string> names;
        for (const auto& span : FindSections(file)) {
            // A repeated section is listed once, in its first spelling. The key list below does
            // not filter repeats.
            bool seen = std::any_of(names.begin(), names.end(),
                                    [&](const auto& n) { return vistrel::EqualIgnoringCase(n, span.name); });
            if (!seen)
                names.emplace_back(span.name);
        }
        return CopyList(names, buffer, size);
    }
    if (!key) {
        std::vector<std::string> keys;
        if (auto span = FindSection(file, Trim(section)))
            for (size_t i = span->header + 1; i < span->end; ++i)
                if (auto k = ParseKeyLine(file.lines[i]))
                    keys.emplace_back(k->key);
        return CopyList(keys, buffer, size);
    }
    if (auto value = LookUp(file, Trim(section), Trim(key)))
        return CopyValue(*value, buffer, size);
    // Windows drops trailing blanks from the default too.
    std::string_view def = defaultValue ? std::string_view(defaultValue) : std::string_view();
    while (!def.empty() && IsBlank(def.back()))
        def.remove_suffix(1);
    return CopyValue(def, buffer, size);
}

UINT GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* fileName)
{
    if (!section || !key || !fileName)
        return UINT(defaultValue);
    std::optional<std::string> value;
    {
        // The lock covers only the file access; the number is parsed from an own copy.
        std::lock_guard lock(g_profileMutex);
        IniFile file;
        ReadIniFile(ResolveIniPath(fileName), file);
        value = LookUp(file, Trim(section), Trim(key));
    }
    // An empty value counts as missing, as on Windows.
    if (!value || value->empty())
        return UINT(defaultValue);
    // Unquoting can expose blanks, as in " 12" within quotes. A quoted blank is not empty, so it
    // gives 0 and not the default.
    std::string_view s = Trim(*value);
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // Returns -1 for a character that is no digit in the base; 99 lies above both bases, so it
    // fails the same test.
    auto digit = [](char c, unsigned base) -> int {
        int d = c >= '0' && c <= '9' ? c - '0'
            : c >= 'a' && c <= 'f'   ? c - 'a' + 10
            : c >= 'A' && c <= 'F'   ? c - 'A' + 10
                                     : 99;
        return d < int(base) ? d : -1;
    };
    unsigned base = 10;
    // The prefix counts only if a hex digit follows. "0xg" is read as decimal and stops at the 'x'
    // with 0. The sign is already gone, so "-0x10" works too.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && digit(s[2], 16) >= 0) {
        base = 16;
        s.remove_prefix(2);
    }
    // Unsigned arithmetic wraps like the 32-bit Windows conversion.
    UINT result = 0;
    // Stops at the first character that is no digit, so "12px" gives 12.
    for (char c : s) {
        int d = digit(c, base);
        if (d < 0)
            break;
        result = result * base + UINT(d);
    }
    return negative ? UINT(0) - result : result;
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* fileName)
{
    if (!section && !key && !value)
        return TRUE;  // Windows' "flush the cache": nothing is cached here.
    if (!section || !fileName)
        return FALSE;
    // Names are trimmed before they are stored, since the reading calls trim what they look for.
    std::string_view sectionName = Trim(section);
    std::string_view keyName = key ? Trim(key) : std::string_view();
    // A line break would split the entry into lines that read back as
    // something else (another key, another section); refuse rather than
    // store it mangled.
    if (HasLineBreak(sectionName) || (value && HasLineBreak(value)))
        return FALSE;
    // Nor can a key that is empty, holds '=' or starts like a comment or a
    // section header be read back.
    if (key
        && (keyName.empty() || HasLineBreak(keyName) || keyName.find('=') != std::string_view::npos
            || std::string_view(";#[").find(keyName.front()) != std::string_view::npos))
        return FALSE;

    // Held from the read to the write, so that no other call here can change the file in between
    // and lose its edit.
    std::lock_guard lock(g_profileMutex);
    auto path = ResolveIniPath(fileName);
    IniFile file;
    if (ReadIniFile(path, file) == ReadResult::Failed)
        return FALSE;
    // A null key is tested first, so it deletes the section whatever the value is.
    Change change = !key ? DeleteSection(file, sectionName)
        : !value         ? DeleteKey(file, sectionName, keyName)
                         : SetKey(file, sectionName, keyName, value);
    // Deleting something absent also ends here, so it succeeds without creating a missing file.
    if (change == Change::None)
        return TRUE;
    return WriteIniFile(path, file) ? TRUE : FALSE;
}

// Entries are rebuilt from their parsed parts, so "a = 1" is returned as "a=1". Comments and lines
// without '=' are left out, while repeated keys all appear.
DWORD GetPrivateProfileSection(const char* section, char* buffer, DWORD size, const char* fileName)
{
    if (!section || !fileName)
        return CopyList({}, buffer, size);
    std::lock_guard lock(g_profileMutex);
    IniFile file;
    ReadIniFile(ResolveIniPath(fileName), file);
    std::vector<std::string> entries;
    if (auto span = FindSection(file, Trim(section)))
        for (size_t i = span->header + 1; i < span->end; ++i)
            if (auto k = ParseKeyLine(file.lines[i]))
                entries.push_back(std::string(k->key) + "=" + std::string(k->value));
    return CopyList(entries, buffer, size);
}

}  // namespace win
