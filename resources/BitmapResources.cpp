#include "resources/BitmapResources.h"

#include <QByteArray>

#include <map>

namespace res {

namespace {

    struct NoCaseLess {
        bool operator()(const std::string& a, const std::string& b) const
        {
            return QByteArray::fromStdString(a).compare(QByteArray::fromStdString(b), Qt::CaseInsensitive)
                < 0;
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
