/*
 * Turns the text of a string file into table entries. ParseStringFile cuts the text into lines,
 * drops blank and comment lines, and passes the others to ParseEntryLine, which reads the id and
 * decodes the quoted text. Problems are collected as values instead of stopping the run, so a bad
 * line costs only itself. The table belongs to the caller and may already hold entries from other
 * files, which makes the check for duplicate ids span all of them.
 */
#include "resources/StringTableParser.h"

#include "platform/Text.h"

#include <optional>

namespace res {

namespace {

    bool IsBlank(char c) { return c == ' ' || c == '\t'; }

    // Gives -1 for anything but a hexadecimal digit. Since 0 is a valid digit value, callers must
    // test for less than zero.
    int HexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    struct ParsedLine {
        uint32_t id = 0;
        std::string text;
    };

    // Parses one line that is neither blank nor a comment. On failure returns
    // nothing and sets `error`.
    std::optional<ParsedLine> ParseEntryLine(std::string_view line, std::string& error)
    {
        size_t pos = 0;
        while (pos < line.size() && IsBlank(line[pos]))
            ++pos;
        ParsedLine parsed;
        size_t const digitsStart = pos;
        uint64_t id = 0;
        while (pos < line.size() && line[pos] >= '0' && line[pos] <= '9') {
            id = id * 10 + uint64_t(line[pos] - '0');
            // Checked after every digit, so `id` is at most 4294967295 before the next
            // multiplication and the 64-bit value cannot wrap, however long the number. 4294967295
            // itself is accepted, 4294967296 is not.
            if (id > UINT32_MAX) {
                error = "id out of range";
                return std::nullopt;
            }
            ++pos;
        }
        if (pos == digitsStart) {
            error = "expected a number at the start of the line";
            return std::nullopt;
        }
        parsed.id = uint32_t(id);
        size_t const blanksStart = pos;
        while (pos < line.size() && IsBlank(line[pos]))
            ++pos;
        // At least one blank is required, so 12"a" is refused. The size test has to come before
        // line[pos] is read, for a line that ends after its id.
        if (pos == blanksStart || pos >= line.size() || line[pos] != '"') {
            error = "expected a blank and a quoted text after the id";
            return std::nullopt;
        }
        ++pos;
        bool closed = false;
        while (pos < line.size()) {
            char const c = line[pos++];
            if (c == '"') {
                closed = true;
                break;
            }
            // Bytes of multi-byte characters pass through here one at a time; whether they form
            // valid UTF-8 is decided once the text is complete.
            if (c != '\\') {
                parsed.text += c;
                continue;
            }
            if (pos >= line.size()) {
                error = "a backslash ends the line";
                return std::nullopt;
            }
            char const e = line[pos++];
            switch (e) {
            case 'n':
                parsed.text += '\n';
                break;
            case 't':
                parsed.text += '\t';
                break;
            case 'r':
                parsed.text += '\r';
                break;
            case '"':
            case '\\':
            case '\'':
                parsed.text += e;
                break;
            // Takes exactly two digits: \x41 gives 4 * 16 + 1 = 65, the letter A, and in \x414 the
            // last 4 is an ordinary character. One escape is one byte, so a character such as é
            // needs two of them, \xC3\xA9.
            case 'x': {
                int const high = pos < line.size() ? HexValue(line[pos]) : -1;
                int const low = pos + 1 < line.size() ? HexValue(line[pos + 1]) : -1;
                if (high < 0 || low < 0) {
                    error = "\\x needs two hexadecimal digits";
                    return std::nullopt;
                }
                parsed.text += char(high * 16 + low);
                pos += 2;
                break;
            }
            default:
                error = std::string("unknown escape \\") + e;
                return std::nullopt;
            }
        }
        // The loop also ends when the line runs out, and `pos` can equal the line's size in both
        // cases, so only the flag tells a closed text from an open one.
        if (!closed) {
            error = "missing closing quote";
            return std::nullopt;
        }
        while (pos < line.size() && IsBlank(line[pos]))
            ++pos;
        // Only blanks may follow the text. A comment at the end of an entry, as in 5 "a" # note,
        // is an error.
        if (pos != line.size()) {
            error = "text after the closing quote";
            return std::nullopt;
        }
        // Runs on the decoded text, because \x escapes can complete a character or break one.
        if (!vistrel::IsValidUtf8(parsed.text)) {
            error = "the text is not valid UTF-8";
            return std::nullopt;
        }
        return parsed;
    }

} // namespace

std::string DescribeError(const StringTableError& error)
{
    return error.file + ":" + std::to_string(error.line) + ": " + error.message;
}

std::vector<StringTableError> ParseStringFile(
    std::string_view fileName, std::string_view text, StringTableMap& table)
{
    std::vector<StringTableError> errors;
    int lineNumber = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        // Steps over the newline. For a last line without one, this puts `start` past the end and
        // the loop stops.
        start = end + 1;
        // Counted before any line is skipped, so blank and comment lines keep the reported numbers
        // right.
        ++lineNumber;
        // Files with CRLF line ends leave a carriage return here, which would otherwise be
        // reported as text after the closing quote.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        size_t const first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] == '#')
            continue;

        std::string message;
        std::optional<ParsedLine> parsed = ParseEntryLine(line, message);
        if (!parsed) {
            errors.push_back({ std::string(fileName), lineNumber, message });
            continue;
        }
        auto const found = table.find(parsed->id);
        // The first definition wins, whether it came from this file or an earlier one, and the
        // report names its place.
        if (found != table.end()) {
            errors.push_back({ std::string(fileName), lineNumber,
                "id " + std::to_string(parsed->id) + " is already defined at " + found->second.file + ":"
                    + std::to_string(found->second.line) });
            continue;
        }
        table.emplace(
            parsed->id, StringTableEntry { std::move(parsed->text), std::string(fileName), lineNumber });
    }
    return errors;
}

} // namespace res
