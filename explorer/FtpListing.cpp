/*
 * Turns the bytes of an FTP folder listing into entries, in whatever pieces they arrive. Add
 * splits them at '\n' and gathers a line in m_line; TakeLine hands the whole line to the parser of
 * the reader's style, and a line the parser refuses is dropped without ending the listing. Once
 * m_cut is set, Add and Finish do nothing more and the entries gathered so far stay. Finish must
 * follow the last Add, or a last line without a line break is lost.
 */
#include "explorer/FtpListing.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <sstream>

namespace vistrel {

namespace {

    // The longest name a local file system takes (NAME_MAX): a listed name
    // beyond it could not be copied here.
    constexpr size_t kMaxFtpNameBytes = 255;

    // The sizes are compared first because strncasecmp looks at a.size() characters only and would
    // take "dir" and "directory" for the same word.
    bool SameWordIgnoringCase(const std::string& a, const std::string& b)
    {
        return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
    }

    // A name of a listing that can stand for a file or folder here.
    bool IsListableName(const std::string& name)
    {
        // The length is in bytes, not letters: 130 two-byte UTF-8 letters make 260 bytes and are
        // refused.
        return !name.empty() && name.size() <= kMaxFtpNameBytes && name != "." && name != "..";
    }

    bool IsListingBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; }

    // "12-17-26  07:30AM  <DIR>  name" or "12-17-2026  19:30  1234  name",
    // read in one pass: the date, the time with or without AM/PM, "<DIR>"
    // or the size, then the name, which runs to the line's end.
    bool ParseDosLine(const std::string& line, FtpEntry& entry)
    {
        // The helpers below share this position and only move it forward. None puts it back on
        // failure, so a failed step has to end the parse.
        size_t at = 0;
        auto blanks = [&] {
            size_t const from = at;
            while (at < line.size() && IsListingBlank(line[at]))
                ++at;
            return at - from;
        };
        // Digits beyond `most` stay unread and make the next step fail: in "123-" a call with (1,
        // 2) stops before the 3, where sign('-') then finds no dash.
        auto digits = [&](size_t fewest, size_t most) {
            size_t const from = at;
            while (at < line.size() && at - from < most && std::isdigit(static_cast<unsigned char>(line[at])))
                ++at;
            return at - from >= fewest;
        };
        auto sign = [&](char c) {
            if (at == line.size() || line[at] != c)
                return false;
            ++at;
            return true;
        };
        blanks();
        if (!digits(1, 2) || !sign('-') || !digits(1, 2) || !sign('-') || !digits(2, 4) || blanks() == 0)
            return false;
        if (!digits(1, 2) || !sign(':') || !digits(2, 2))
            return false;
        // What counts is the blank before the size field. In "19:30  1234" that is this gap; in
        // "07:30AM  <DIR>" this one is 0 and the gap after "AM" replaces it.
        size_t gap = blanks();
        auto lower = [&](size_t i) { return char(std::tolower(static_cast<unsigned char>(line[i]))); };
        if (line.size() - at >= 2 && (lower(at) == 'a' || lower(at) == 'p') && lower(at + 1) == 'm') {
            at += 2;
            gap = blanks();
        }
        if (gap == 0)
            return false;
        size_t const sizeAt = at;
        bool const folder = line.size() - at >= 5 && strncasecmp(line.c_str() + at, "<DIR>", 5) == 0;
        if (folder)
            at += 5;
        else if (!digits(1, line.size()))
            return false;
        std::string const sizeText = line.substr(sizeAt, at - sizeAt);
        if (blanks() == 0 || at == line.size())
            return false;
        std::string name = line.substr(at);
        if (name.find_first_of("\r\n") != std::string::npos || !IsListableName(name))
            return false;
        // The entry is written only from here on, so a refused line leaves it untouched.
        entry.name = std::move(name);
        entry.folder = folder;
        entry.size = -1;
        if (!folder) {
            // The text is all digits, so stoll can fail only on a number too large for it; the
            // entry is then kept with size -1.
            try {
                entry.size = std::stoll(sizeText);
            } catch (...) {
                entry.size = -1;
            }
        }
        return true;
    }

    // One line of a LIST answer, Unix or DOS style.
    bool ParseListLine(const std::string& line, FtpEntry& entry)
    {
        // A DOS line starts with the digits of its date, a Unix line with a letter or dash for its
        // type, so the first character tells them apart.
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(line.front())))
            return ParseDosLine(line, entry);
        // Ten characters are the type and the nine permission letters. The test on the first one
        // also drops a heading such as "total 12".
        if (line.size() < 10 || (line[0] != '-' && line[0] != 'd' && line[0] != 'l'))
            return false;
        // Eight fields before the name, which may hold blanks.
        std::istringstream fields(line);
        std::string field;
        std::string sizeText;
        size_t consumed = 0;
        for (int i = 0; i < 8 && fields >> field; ++i) {
            // Counted from 0, field 4 is the size: in "-rw-r--r-- 1 u g 512 Jan 1 2026 a.txt" it
            // is "512".
            if (i == 4)
                sizeText = field;
            // When a field ends at the very end of the line, tellg gives -1, which becomes the
            // largest size_t. The test after the loop then refuses the line, as no name follows.
            consumed = size_t(fields.tellg());
        }
        if (consumed == 0 || consumed >= line.size())
            return false;
        std::string name = line.substr(consumed);
        size_t const start = name.find_first_not_of(' ');
        if (start == std::string::npos)
            return false;
        name = name.substr(start);
        entry.link = line[0] == 'l';
        if (entry.link) {
            // "name -> target": the link's own name.
            size_t const arrow = name.find(" -> ");
            if (arrow != std::string::npos)
                name.resize(arrow);
        }
        if (!IsListableName(name))
            return false;
        entry.name = name;
        entry.folder = line[0] == 'd';
        try {
            // A link's size is that of the link, not of what it names.
            entry.size = entry.link ? -1 : std::stoll(sizeText);
        } catch (...) {
            entry.size = -1;
        }
        return true;
    }

    // One line of an MLSD answer: the facts, each ending in ';', then one
    // blank and the name.
    bool ParseMlsdLine(const std::string& line, FtpEntry& entry)
    {
        // The first blank is the divider, so later ones belong to the name: "type=file;size=12; a
        // b.txt" gives "a b.txt".
        size_t const blank = line.find(' ');
        if (blank == std::string::npos || blank + 1 >= line.size())
            return false;
        std::string const name = line.substr(blank + 1);
        if (!IsListableName(name) || name.find('/') != std::string::npos)
            return false;
        // The facts are gathered first and judged after the loop, since the size may come before
        // or after the type.
        std::string type;
        int64_t size = -1;
        std::istringstream facts(line.substr(0, blank));
        std::string fact;
        while (std::getline(facts, fact, ';')) {
            // Only the first '=' divides key from value, so "type=OS.unix=slink:/x" keeps
            // "OS.unix=slink:/x" as its value for the link test below.
            size_t const equals = fact.find('=');
            if (equals == std::string::npos)
                continue;
            std::string const key = fact.substr(0, equals);
            std::string const value = fact.substr(equals + 1);
            if (SameWordIgnoringCase(key, "type")) {
                type = value;
            } else if (SameWordIgnoringCase(key, "size")) {
                try {
                    size = std::stoll(value);
                } catch (...) {
                    size = -1;
                }
            }
        }
        entry.name = name;
        if (SameWordIgnoringCase(type, "dir")) {
            entry.folder = true;
        } else if (SameWordIgnoringCase(type, "file")) {
            entry.size = size;
        } else if (type.size() > 8 && SameWordIgnoringCase(type.substr(0, 8), "OS.unix=")
            && (SameWordIgnoringCase(type.substr(8, 5), "slink") || SameWordIgnoringCase(type.substr(8, 7), "symlink"))) {
            entry.link = true;
        } else {
            // "cdir", "pdir" and what is neither file nor folder.
            return false;
        }
        return true;
    }

    std::vector<FtpEntry> ReadWholeListing(const std::string& listing, FtpListingStyle style)
    {
        FtpListingReader reader(style);
        if (reader.Add(listing.data(), listing.size()))
            reader.Finish();
        return reader.TakeEntries();
    }

} // namespace

FtpListingReader::FtpListingReader(FtpListingStyle style, size_t maxEntries, size_t maxBytes)
    : m_style(style)
    , m_maxEntries(maxEntries)
    , m_maxBytes(maxBytes)
{
}

// A piece may end anywhere, even between '\r' and '\n'; the unfinished line waits in m_line for
// the next call.
bool FtpListingReader::Add(const char* data, size_t size)
{
    if (m_cut != FtpListingCut::None)
        return false;
    size_t taken = size;
    // m_bytes never exceeds m_maxBytes, so the subtraction cannot wrap. With a maximum of 100 and
    // 90 read, a piece of 20 gives 10 bytes and a cut; a piece of 10 gives no cut.
    if (size > m_maxBytes - m_bytes) {
        // Only the bytes up to the most are read; a line they end inside
        // is left out.
        taken = m_maxBytes - m_bytes;
        m_cut = FtpListingCut::Bytes;
    }
    m_bytes += taken;
    const char* at = data;
    const char* const end = data + taken;
    while (at < end) {
        const char* const lineEnd = static_cast<const char*>(std::memchr(at, '\n', size_t(end - at)));
        const char* const partEnd = lineEnd ? lineEnd : end;
        if (!m_lineTooLong) {
            // From here to the next line break the rest of the line is skipped, so m_line never
            // grows beyond kMaxFtpListingLine however long the line is.
            if (m_line.size() + size_t(partEnd - at) > kMaxFtpListingLine) {
                m_lineTooLong = true;
                m_line.clear();
            } else {
                m_line.append(at, partEnd);
            }
        }
        if (!lineEnd)
            break;
        if (!TakeLine()) {
            // This replaces a Bytes cut set above when both limits are met in one call.
            m_cut = FtpListingCut::Entries;
            return false;
        }
        at = lineEnd + 1;
    }
    return m_cut == FtpListingCut::None;
}

void FtpListingReader::Finish()
{
    if (m_cut != FtpListingCut::None)
        return;
    // A line that was too long has left m_line empty, so its flag is tested as well.
    if ((!m_line.empty() || m_lineTooLong) && !TakeLine())
        m_cut = FtpListingCut::Entries;
}

bool FtpListingReader::TakeLine()
{
    bool const tooLong = m_lineTooLong;
    m_lineTooLong = false;
    if (tooLong) {
        m_line.clear();
        return true;
    }
    // Without this the name of a Unix or MLSD line would end in '\r'.
    if (!m_line.empty() && m_line.back() == '\r')
        m_line.pop_back();
    FtpEntry entry;
    bool const taken = m_style == FtpListingStyle::Mlsd ? ParseMlsdLine(m_line, entry) : ParseListLine(m_line, entry);
    m_line.clear();
    if (!taken)
        return true;
    // Tested only after a line has parsed, so refused lines do not count and a listing of exactly
    // m_maxEntries entries is not cut.
    if (m_entries.size() >= m_maxEntries)
        return false;
    m_entries.push_back(std::move(entry));
    return true;
}

std::vector<FtpEntry> ParseFtpListing(const std::string& listing)
{
    return ReadWholeListing(listing, FtpListingStyle::List);
}

std::vector<FtpEntry> ParseMlsdListing(const std::string& listing)
{
    return ReadWholeListing(listing, FtpListingStyle::Mlsd);
}

} // namespace vistrel
