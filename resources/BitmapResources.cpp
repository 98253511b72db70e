#include "resources/BitmapResources.h"

#include <algorithm>
#include <map>

namespace res {

namespace {

    // Names differ by their bytes with the ASCII letters' case ignored (the
    // other bytes as they are), the shorter of two equal starts first.
    struct NoCaseLess {
        static unsigned char Lower(char c)
        {
            auto const b = static_cast<unsigned char>(c);
            return b >= 'A' && b <= 'Z' ? static_cast<unsigned char>(b | 0x20) : b;
        }
        bool operator()(const std::string& a, const std::string& b) const
        {
            return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                                [](char x, char y) { return Lower(x) < Lower(y); });
        }
    };

    std::map<std::string, std::vector<uint8_t>, NoCaseLess>& Table()
    {
        static std::map<std::string, std::vector<uint8_t>, NoCaseLess> table;
        return table;
    }

} // namespace

std::string BitmapResourceName(uint32_t id) { return "#" + std::to_string(id); }

void AddBitmapResource(std::string_view name, std::vector<uint8_t> bytes)
{
    Table()[std::string(name)] = std::move(bytes);
}

std::span<const uint8_t> FindBitmapResource(std::string_view name)
{
    auto const found = Table().find(std::string(name));
    if (found == Table().end())
        return {};
    return found->second;
}

void RemoveBitmapResource(std::string_view name) { Table().erase(std::string(name)); }

} // namespace res
