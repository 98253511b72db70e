/*
 * Builds five menus as nested item lists and hands each one to the menu registry under its own id.
 * Four of them are fixed lists written out in place. The sound menu is put together in a local
 * list first, because its tail comes from the audio items shared through AudioProcessingItems.
 * Nothing is kept here: once registered, the menus are reached through the registry, by menu id
 * and then by command id.
 */
#include "resources/ObjectMenus.h"

#include "resources/MainMenus.h"
#include "resources/MenuResources.h"

namespace res {

// Each call builds all five menus anew, and their order does not matter since none refers to
// another. A second call replaces the registered objects, so pointers that FindMenuResource gave
// out for these ids before it must not be used afterwards.
void RegisterObjectMenus()
{
    // The position of the first separator matters, as that is where the transition files go: after
    // "Thru Black" and before "Copy to all". A separator placed higher up would move them.
    RegisterMenuResource({ kTransitionObjectMenu,
                           { MenuPopup("Transition",
                                       {
                                           MenuCommand(34600, "Cut (None)"),
                                           MenuCommand(34601, "CrossFade"),
                                           MenuCommand(34602, "Thru Black"),
                                           MenuSeparator(),
                                           MenuCommand(33870, "Copy to all"),
                                           MenuCommand(33871, "Random transitions"),
                                           MenuSeparator(),
                                           MenuCommand(33873, "Set transition length"),
                                       }) } });

    // Ids 34600 and 34602 are used again here with other captions, so a caption must be looked up
    // in the right menu: MenuStringOf for 34602 gives "Fade in" here but "Thru Black" in the
    // transition menu. The closing separator looks idle but marks the place for the transition
    // files.
    RegisterMenuResource({ kIntroTransitionObjectMenu,
                           { MenuPopup("Intro",
                                       {
                                           MenuCommand(34600, "Cut (none)"),
                                           MenuCommand(34602, "Fade in"),
                                           MenuSeparator(),
                                       }) } });

    // Same shape as the intro menu, with 34602 now reading "Fade out". The closing separator has
    // to stay here as well.
    RegisterMenuResource({ kEndTransitionObjectMenu,
                           { MenuPopup("End",
                                       {
                                           MenuCommand(34600, "Cut (None)"),
                                           MenuCommand(34602, "Fade out"),
                                           MenuSeparator(),
                                       }) } });

    // The two nested popups have id 0 and are told apart only by title and position. A lookup by
    // command goes through them in order: for 33865 it searches all of "Movement", finds nothing,
    // then returns "Zoom * 2" from "Clipping". The items stand in display order, not in id order,
    // so 33889 comes before 33888.
    RegisterMenuResource({ kPictureEffectsObjectMenu,
                           { MenuPopup("Picture",
                                       {
                                           MenuPopup("Movement",
                                                     {
                                                         MenuCommand(33889, "Zoom in"),
                                                         MenuCommand(33888, "Zoom out"),
                                                         MenuSeparator(),
                                                         MenuCommand(33880, "50 % left -> right"),
                                                         MenuCommand(33881, "50 % right -> left"),
                                                         MenuCommand(33884, "50 % top -> down"),
                                                         MenuCommand(33885, "50 % down -> top"),
                                                         MenuSeparator(),
                                                         MenuCommand(33882, "Clipping left -> right"),
                                                         MenuCommand(33883, "Clipping right -> left"),
                                                         MenuCommand(33886, "Clipping top -> down"),
                                                         MenuCommand(33887, "Clipping down -> top"),
                                                     }),
                                           MenuPopup("Clipping",
                                                     {
                                                         MenuCommand(33865, "Zoom * 2"),
                                                         MenuCommand(33866, "Zoom * 3"),
                                                         MenuCommand(33867, "Free"),
                                                         MenuCommand(33868, "Fix proportions"),
                                                         MenuCommand(33869, "Reset"),
                                                     }),
                                           MenuSeparator(),
                                           MenuCommand(33763, "Symmetry vertical"),
                                           MenuCommand(33764, "Symmetry horizontal"),
                                           MenuCommand(33765, "Kaleidoscope"),
                                           MenuCommand(33766, "Mirror vertical"),
                                           MenuCommand(33767, "Mirror horizontal"),
                                           MenuSeparator(),
                                           MenuCommand(33768, "Color shift 1"),
                                           MenuCommand(33769, "Color shift 2"),
                                           MenuCommand(33770, "Color shift 3"),
                                           MenuSeparator(),
                                           MenuCommand(33354, "Edit picture..."),
                                           MenuCommand(33505, "Reset video effects\tShift + C"),
                                       }) } });

    // The quick presets first (the skin names their files; the ids past
    // 33773 have no caption and no item), then the audio commands.
    std::vector<MenuItem> sound = {
        MenuCommand(33771, "Distort"),
        MenuCommand(33772, "Echo"),
        MenuCommand(33773, "Reverb"),
        MenuSeparator(),
    };
    // Taken by non-const reference so that each item's text and nested items can be moved into
    // `sound`. The items run through here are left moved-from.
    for (MenuItem& item : AudioProcessingItems())
        sound.push_back(std::move(item));
    // `sound` is given away here and must not be read after this call.
    RegisterMenuResource({ kSoundObjectMenu, { MenuPopup("Sound", std::move(sound)) } });
}

}  // namespace res
