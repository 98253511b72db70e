// The ini layer: a file of any bytes read through every query, then a key
// changed and a section deleted, which rewrites the file.

#include "fuzz/FuzzSupport.h"
#include "platform/win/Profile.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string const path = vistrel::fuzz::WriteInput("input.ini", data, size);
    const char* const file = path.c_str();
    std::vector<char> buffer(4096);
    auto const n = win::DWORD(buffer.size());
    // Every section, and every key of each.
    win::DWORD const got = win::GetPrivateProfileString(nullptr, nullptr, "", buffer.data(), n, file);
    std::vector<std::string> sections;
    // The names lie end to end, each closed by a zero byte, and an empty name ends the list. For
    // "A" and "BC" the offset goes 0, 2, 5 and stops on the zero there.
    for (size_t at = 0; at < got && buffer[at];) {
        sections.emplace_back(buffer.data() + at);
        at += sections.back().size() + 1;
    }
    // A second buffer, as large as the first so that n fits both: the walk over the keys still
    // reads it while the value queries overwrite the first.
    std::vector<char> keys(4096);
    for (const std::string& section : sections) {
        win::DWORD const k = win::GetPrivateProfileString(section.c_str(), nullptr, "", keys.data(), n, file);
        for (size_t at = 0; at < k && keys[at];) {
            std::string const key(keys.data() + at);
            at += key.size() + 1;
            // Room for six characters and the terminator, so a longer value has to be cut.
            win::GetPrivateProfileString(section.c_str(), key.c_str(), "x", buffer.data(), 7, file);
            win::GetPrivateProfileInt(section.c_str(), key.c_str(), 5, file);
        }
        win::GetPrivateProfileSection(section.c_str(), buffer.data(), n, file);
    }
    win::GetPrivateProfileInt("Factors", "Flags", 0, file);
    win::WritePrivateProfileString("Factors", "Flags", "0x2000183", file);
    // A null key removes the whole section; without any section there is no name to pass.
    if (!sections.empty())
        win::WritePrivateProfileString(sections.front().c_str(), nullptr, nullptr, file);
    win::GetPrivateProfileString("Factors", "Flags", "", buffer.data(), n, file);
    return 0;
}
