#include "explorer/PlacedObjectKeys.h"

#include <QString>

namespace vistrel {

namespace {
    // The type id of the files that are always keyed on black.
    constexpr int kBlackKeyedType = 119;
}

uint32_t ApplyNameKeyFlags(uint32_t flags, const std::string& sourceName, uint32_t sourceTypeFlags, int typeId)
{
    if (sourceTypeFlags == kTitleSourceFlags)
        return flags;
    std::string const name = QString::fromStdString(sourceName).toLower().toStdString();
    auto has = [&](const char* text) { return name.find(text) != std::string::npos; };
    auto set = [&](uint32_t bit) { flags = (flags & ~kKeyingMask) | bit; };
    if (has("alpha."))
        set(kKeyAlphaMatte);
    if (has("_green.") || has("_gb."))
        set(kKeyGreen);
    if (has("_blue.") || has("_bb."))
        set(kKeyBlue);
    if (has("_black."))
        set(kKeyBlack);
    if (has("_white."))
        set(kKeyWhite);
    if (typeId == kBlackKeyedType)
        set(kKeyBlack);
    return flags;
}

} // namespace vistrel
