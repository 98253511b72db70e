/*
 * Callbacks that gather display devices and modes into lists owned by their head pointer: each
 * fills a node completely, then hands it to Append, which moves it to the tail.
 */
#include "controls/dialogs/DisplayEnumeration.h"

namespace vistrel {

namespace {

    template <typename Node>
    void Append(std::unique_ptr<Node>& list, std::unique_ptr<Node> node)
    {
        // Points at the link to fill, not at a node, so an empty list needs no special case.
        std::unique_ptr<Node>* end = &list;
        while (*end)
            end = &(*end)->next;
        *end = std::move(node);
    }

} // namespace

int CollectDisplayDevice(const win::GUID* guid, const char* description, const char* driverName,
    std::unique_ptr<DisplayDeviceNode>& list)
{
    auto node = std::make_unique<DisplayDeviceNode>();
    if (guid)
        node->guid = *guid;
    // A std::string can't be assigned a null pointer, hence the empty text.
    node->description = description ? description : "";
    node->driverName = driverName ? driverName : "";
    Append(list, std::move(node));
    return 1;
}

int CollectDisplayMode(const DisplayModeDescription& mode, std::unique_ptr<DisplayModeNode>& list)
{
    // 15-bit modes pass.
    if ((mode.pixelFormatFlags & kPixelFormatRgb) && mode.bitsPerPixel > 14) {
        auto node = std::make_unique<DisplayModeNode>();
        node->width = mode.width;
        node->height = mode.height;
        node->bitsPerPixel = mode.bitsPerPixel;
        Append(list, std::move(node));
    }
    return 1;
}

} // namespace vistrel
