/*
 * Chooses the picture of a transition icon. TransitionIconPicture reads the transition at an
 * object into a CTransitionInfo, lets a plug-in transition draw itself into the interior of the
 * tile, and otherwise asks the caller's function for the picture of the transition's name. A
 * plug-in picture that cannot be drawn falls back to that same lookup.
 */
#include "video/transitions/TransitionIcons.h"

#include "engine/core/Lists.h"
#include "engine/projects/PlayListEntry.h"
#include "platform/gdi/DeviceContext.h"
#include "video/transitions/EffectObjectPicture.h"
#include "video/transitions/TransitionInfo.h"
#include "video/transitions/VideoEffectPlugIn.h"

namespace vistrel {

namespace {

    constexpr QRgb kKey = 0xFFFF00FF;

    // The attached object a description of kind 5 was read from: before the
    // object for its intro, else after it.
    PlayListEntry* AttachedObjectOf(const PlayListEntry* object, bool intro)
    {
        ListNode* node = intro ? PrevNode(&object->node) : NextNode(&object->node);
        PlayListEntry* neighbour = node ? AsEntry(node) : nullptr;
        return IsAttachedTransition(neighbour) ? neighbour : nullptr;
    }

} // namespace

QRect TileInterior(const QImage& tile)
{
    QRect box;
    for (int y = 0; y < tile.height(); ++y)
        for (int x = 0; x < tile.width(); ++x)
            if ((tile.pixel(x, y) | 0xFF000000) != kKey)
                box |= QRect(x, y, 1, 1);
    // A 10 by 8 box gives 8 by 6; a side of 2 or less would leave nothing inside the outline.
    return box.width() > 2 && box.height() > 2 ? box.adjusted(1, 1, -1, -1) : QRect();
}

QImage TransitionIconPicture(PlayListEntry* object, bool first, const QImage& tile,
    const NamedTransitionPicture& named, bool refresh)
{
    if (!object)
        return {};
    CTransitionInfo info;
    // ReadFromObject chooses the side by the intro marker, so the marker is set to match `first`
    // for the read. The whole flag word is put back afterwards, before the result is tested, so no
    // return leaves the object changed.
    uint32_t const saved = object->flags3;
    if (first)
        object->flags3 |= kEntryIntroMarker;
    else
        object->flags3 &= ~kEntryIntroMarker;
    bool const read = info.ReadFromObject(object);
    object->flags3 = saved;
    if (!read)
        return tile;
    if (info.kind == kTransitionPlugIn) {
        PlayListEntry* attached = AttachedObjectOf(object, first);
        QRect const inside = TileInterior(tile);
        if (attached && PlugInEntryOf(attached->sourceProjekt) && !inside.isEmpty()) {
            QImage icon = tile.convertToFormat(QImage::Format_RGB32);
            bool drawn = false;
            {
                // The inner block ends the device context before the icon it paints on is
                // returned.
                gdi::DeviceContext dc(icon);
                drawn = DrawEffectObjectPicture(dc, attached->sourceProjekt, inside.left(), inside.top(),
                    inside.width(), inside.height(), attached, refresh);
            }
            if (drawn)
                return icon;
        }
    }
    return named ? named(info.name) : tile;
}

} // namespace vistrel
