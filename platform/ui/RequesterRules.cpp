#include "platform/ui/RequesterRules.h"

#include "platform/ui/Requesters.h"

namespace ui {

std::vector<int> BoxButtonIds(win::UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return { IDOK, IDCANCEL };
    case MB_ABORTRETRYIGNORE:
        return { IDABORT, IDRETRY, IDIGNORE };
    case MB_YESNOCANCEL:
        return { IDYES, IDNO, IDCANCEL };
    case MB_YESNO:
        return { IDYES, IDNO };
    case MB_RETRYCANCEL:
        return { IDRETRY, IDCANCEL };
    default:
        return { IDOK };
    }
}

int BoxDefaultId(win::UINT type)
{
    std::vector<int> const ids = BoxButtonIds(type);
    size_t index = 0;
    if (type & MB_DEFBUTTON3)
        index = 2;
    else if (type & MB_DEFBUTTON2)
        index = 1;
    // A default beyond the last button falls back to the first, as Windows does.
    return index < ids.size() ? ids[index] : ids.front();
}

int BoxEscapeId(win::UINT type)
{
    std::vector<int> const ids = BoxButtonIds(type);
    if (ids.size() == 1)
        return ids.front();
    for (int id : ids) {
        if (id == IDCANCEL)
            return IDCANCEL;
    }
    return 0;
}

namespace {

    std::string Trim(const std::string& s)
    {
        size_t const first = s.find_first_not_of(" \t");
        if (first == std::string::npos)
            return {};
        size_t const last = s.find_last_not_of(" \t");
        return s.substr(first, last - first + 1);
    }

    std::vector<std::string> Split(const std::string& s, char separator)
    {
        std::vector<std::string> parts;
        size_t start = 0;
        for (;;) {
            size_t const end = s.find(separator, start);
            parts.push_back(s.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos)
                return parts;
            start = end + 1;
        }
    }

} // namespace

std::vector<FileFilterEntry> ParseFileFilter(const std::string& filter)
{
    // The text ends at the first empty field ("||"), as the Windows dialogs
    // read the double terminator.
    std::vector<std::string> fields = Split(filter, '|');
    std::vector<FileFilterEntry> entries;
    for (size_t i = 0; i + 1 < fields.size(); i += 2) {
        if (fields[i].empty())
            break;
        FileFilterEntry entry;
        entry.description = Trim(fields[i]);
        for (const std::string& p : Split(fields[i + 1], ';')) {
            std::string pattern = Trim(p);
            if (!pattern.empty())
                entry.patterns.push_back(pattern);
        }
        if (entry.patterns.empty())
            break;
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::string QtNameFilter(const FileFilterEntry& entry)
{
    std::string description = entry.description;
    // Qt reads the patterns from the last parenthesised group, so a
    // description that already shows its own patterns would show them twice.
    if (!description.empty() && description.back() == ')') {
        size_t const open = description.rfind('(');
        if (open != std::string::npos)
            description = Trim(description.substr(0, open));
    }
    std::string patterns;
    for (const std::string& p : entry.patterns) {
        if (!patterns.empty())
            patterns += ' ';
        // "*.*" names every file on Windows; on Linux it would miss names without a dot.
        patterns += p == "*.*" ? std::string("*") : p;
    }
    if (description.empty())
        return patterns;
    return description + " (" + patterns + ")";
}

int ClampFilterIndex(int requested, int count)
{
    if (count <= 0)
        return 0;
    return requested >= 1 && requested <= count ? requested : 1;
}

} // namespace ui
