/*
 * Rewrites the keying bits of a video flag word from the lower-cased source name, the source's
 * type flags and the media type. The tests run one after another with no early exit, so their
 * order is their priority, lowest first. When none matches, the word comes back unchanged, with
 * the keying bits it came with.
 */
#include "explorer/PlacedObjectKeys.h"

#include <QString>

#include <algorithm>
#include <array>

namespace vistrel {

namespace {
    // The type id of the files that are always keyed on black.
    constexpr int kBlackKeyedType = 119;
    constexpr uint32_t kVideoSourceFlags = 0x10;

    // The program's dance clips, filmed before a green screen: keyed on
    // green whatever their names say.
    constexpr std::array<const char*, 8> kGreenKeyClips = { "dancer01.avi", "dancer02.avi", "dancer03.avi",
        "dancer04.avi", "dancepair01.avi", "dancepair02.avi", "streetdance01.avi", "streetdance02.avi" };

    bool IsGreenKeyClip(const std::string& loweredName)
    {
        // Only the whole file name after the last separator of either kind counts, so
        // "x/dancer01.avi" matches and "mydancer01.avi" does not.
        size_t const slash = loweredName.find_last_of("/\\");
        std::string const file = slash == std::string::npos ? loweredName : loweredName.substr(slash + 1);
        return std::any_of(kGreenKeyClips.begin(), kGreenKeyClips.end(), [&](const char* clip) { return file == clip; });
    }
}

uint32_t ApplyNameKeyFlags(uint32_t flags, const std::string& sourceName, uint32_t sourceTypeFlags, int typeId)
{
    // An equality, not a bit test: flags with a further bit set go through the rules.
    if (sourceTypeFlags == kTitleSourceFlags)
        return flags;
    std::string const name = QString::fromStdString(sourceName).toLower().toStdString();
    auto has = [&](const char* text) { return name.find(text) != std::string::npos; };
    // "a_green.b_black.avi" first gets the green bit, then loses it to the black one; bits outside
    // the mask survive.
    auto set = [&](uint32_t bit) { flags = (flags & ~kKeyingMask) | bit; };
    if (has("alpha."))
        set(kKeyAlphaMatte);
    if (has("_green.") || has("_gb.") || ((sourceTypeFlags & kVideoSourceFlags) && IsGreenKeyClip(name)))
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
