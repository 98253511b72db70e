#include "resources/BitmapResources.h"

#include <map>
#include <memory>

namespace res {

namespace {

std::map<uint32_t, std::unique_ptr<std::vector<uint8_t>>>& Bitmaps()
{
    static std::map<uint32_t, std::unique_ptr<std::vector<uint8_t>>> bitmaps;
    return bitmaps;
}

}  // namespace

void RegisterBitmapResource(uint32_t id, std::vector<uint8_t> bmpFile)
{
    Bitmaps()[id] = std::make_unique<std::vector<uint8_t>>(std::move(bmpFile));
}

void UnregisterBitmapResource(uint32_t id) { Bitmaps().erase(id); }

const std::vector<uint8_t>* FindBitmapResource(uint32_t id)
{
    auto it = Bitmaps().find(id);
    return it == Bitmaps().end() ? nullptr : it->second.get();
}

}  // namespace res
