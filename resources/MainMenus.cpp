/*
 * Builds the main window's menus as nested item values and hands them to the menu registry, one
 * resource per tool button. RegisterMainWindowMenus makes all five, and its Effects menu takes
 * most of its Audio popup from AudioProcessingItems, so that the same commands can appear
 * elsewhere without a second list. A command pairs an id with a text, and a key named in that text
 * is a caption; key bindings stand in the table of resources/Accelerators.cpp. The command id ties
 * the two together, so changing a key means editing both places.
 */
#include "resources/MainMenus.h"

#include "resources/MenuResources.h"

namespace res {

// Builds a new vector on each call, so a caller can append to its result without changing what the
// next caller gets. RegisterMainWindowMenus depends on this when it adds two finder commands for
// the Effects menu alone. An item added here shows up in every menu made from this list; one meant
// for a single menu belongs at that menu's own call.
std::vector<MenuItem> AudioProcessingItems()
{
    // The volume ids run from loudest to quietest with normal volume, 3024, in the middle, and
    // steps equally far from it are opposites: 3021 is +12 dB and 3027 is -12 dB, each three away.
    // Double and halve, at 3022 and 3026, sit where about +6 and -6 dB fit, since doubling an
    // amplitude adds 20 * log10(2), roughly 6.02 dB. Move an id and its caption together, or the
    // caption would trigger another step.
    return {
        MenuPopup("Volume",
                  {
                      MenuCommand(3020, "to +20dB"),
                      MenuCommand(3021, "to +12dB"),
                      MenuCommand(3022, "Double volume"),
                      MenuCommand(3023, "to +3 dB"),
                      MenuCommand(3024, "Normal volume"),
                      MenuCommand(3025, "to -3 dB"),
                      MenuCommand(3026, "Halve volume"),
                      MenuCommand(3027, "to -12dB"),
                      MenuCommand(3028, "to -20dB"),
                  }),
        MenuCommand(33104, "Reverse\tCtrl + B"),
        MenuCommand(33125, "Normalize\tShift + K"),
        MenuCommand(33137, "Surround\tCtrl + G"),
        MenuCommand(33507, "Spectral Wizard...\tAlt + U"),
        MenuCommand(33124, "Gater...\tAlt + W"),
        MenuPopup("Saturation",
                  {
                      MenuCommand(33107, "Soft"),
                      MenuCommand(33108, "Medium"),
                      MenuCommand(33109, "Hard"),
                  }),
        MenuPopup("Reverb",
                  {
                      MenuCommand(33110, "Small room"),
                      MenuCommand(33111, "Medium room"),
                      MenuCommand(33112, "Hall"),
                  }),
        MenuPopup("Echo",
                  {
                      MenuCommand(33113, "Long"),
                      MenuCommand(33114, "Medium"),
                      MenuCommand(33115, "Short"),
                  }),
        MenuPopup("Filter",
                  {
                      MenuCommand(33116, "Low"),
                      MenuCommand(33117, "Middle"),
                      MenuCommand(33118, "High"),
                  }),
        MenuSeparator(),
        MenuCommand(33133, "Changes pitch and tempo"),
        MenuCommand(33134, "Changes tempo"),
        MenuCommand(33135, "Changes pitch"),
        MenuSeparator(),
        MenuCommand(33589, "Stereo -> 2 mono objects..."),
    };
}

// Each registration has the same shape: the menu id, then a braced list that is the menu bar,
// holding a single popup with the actual items. The popup level must stay, because the first popup
// is what gets shown; commands placed directly in the outer list would sit on the bar instead. An
// ampersand in a title marks the following letter as its mnemonic, the usual menu convention.
// Items are given only an id and a text here, with no enabled or checked state.
void RegisterMainWindowMenus()
{
    // The order of the list is the order of the menu and owes nothing to the ids: 57604 stands
    // between 33072 and 33807. Three separators make four groups, from handling the slideshow
    // through its properties and the video output to settings and internet. Saving, 33072, is
    // bound to both Ctrl+S and Shift+S in the accelerator table, while its text names only Ctrl +
    // S.
    RegisterMenuResource({ kFileMenu,
                           { MenuPopup("&File",
                                       {
                                           MenuCommand(33070, "New slideshow\tCtrl + N"),
                                           MenuCommand(33071, "Load slideshow...\tCtrl + O"),
                                           MenuCommand(33072, "Save slideshow...\tCtrl + S"),
                                           MenuCommand(57604, "Save slideshow as..."),
                                           MenuCommand(33807, "Remove slideshow...\tShift + O"),
                                           MenuCommand(33861, "Delete slideshow..."),
                                           MenuSeparator(),
                                           MenuCommand(33574, "Slideshow properties...\tE"),
                                           MenuCommand(33019, "Slideshow information...\tCtrl + J"),
                                           MenuCommand(33808, "Split slideshow\tAlt + T"),
                                           MenuCommand(57612, "E-mail slideshow...\tShift + U"),
                                           MenuCommand(22764, "Song wizard..."),
                                           MenuSeparator(),
                                           MenuCommand(33618, "Video as MPEG video (DVD)..."),
                                           MenuCommand(33599, "Video as AVI..."),
                                           MenuCommand(33940, "Video as Windows Media..."),
                                           MenuCommand(33611, "Video as ORVEL video...\tAlt + D"),
                                           MenuCommand(33791, "Video as a sequence of single frames..."),
                                           MenuCommand(33685, "Fullscreen playback...\t Ctrl + H"),
                                           MenuCommand(33639, "Full screen playback options..."),
                                           MenuSeparator(),
                                           MenuCommand(33520, "Audio / video settings...\tA"),
                                           MenuCommand(32808, "System settings..."),
                                           MenuCommand(33480, "CD-ROM configuration..."),
                                           MenuCommand(33596, "Internet connection\tCtrl + W"),
                                           MenuCommand(33597, "Web publishing area..."),
                                           MenuCommand(33581, "Export to Orvel web publishing area..."),
                                       }) } });

    RegisterMenuResource({ kHelpMenu,
                           { MenuPopup("&Help",
                                       {
                                           MenuCommand(57670, "Help"),
                                           MenuCommand(57666, "Help topics"),
                                           MenuSeparator(),
                                           MenuCommand(33701, "Orvel on the web"),
                                           MenuCommand(33702, "Brevant on the web"),
                                           MenuCommand(33703, "Velnet on the web"),
                                           MenuSeparator(),
                                           MenuCommand(33057, "System information...\tCtrl + I"),
                                           MenuCommand(57664, "About Vistrel..."),
                                       }) } });

    // Cutting objects and cutting a range are separate commands, 33812 and 57635, so the items
    // under Edit range cannot share ids with those above them even where the captions agree. Mouse
    // modes use ids 482 to 489, but their keys do not follow that order: 485 is Alt+4, 483 is
    // Alt+8, and 484, 488 and 489 name no key. Marker ids count up with the marker number, and
    // going to a marker is ten above setting it: marker 2 is set by 32844 and reached by 32854.
    RegisterMenuResource({ kEditMenu,
                           { MenuPopup("&Edit",
                                       {
                                           MenuCommand(32968, "Undo\tCtrl + Z"),
                                           MenuCommand(32969, "Redo\tCtrl + Y"),
                                           MenuSeparator(),
                                           MenuCommand(33812, "Cut\tShift + Del"),
                                           MenuCommand(33813, "Copy\tCtrl + Insert"),
                                           MenuCommand(33814, "Paste\tShift + Insert"),
                                           MenuCommand(33076, "Delete objects\tDel"),
                                           MenuCommand(33077, "Duplicate objects\tCtrl + D"),
                                           MenuCommand(32940, "Select all objects\tCtrl + A"),
                                           MenuPopup("Edit range",
                                                     {
                                                         MenuCommand(57635, "Cut\tShift + Del"),
                                                         MenuCommand(57634, "Copy\tCtrl + Ins"),
                                                         MenuCommand(32804, "Delete\tCtrl + Del"),
                                                         MenuCommand(57637, "Paste\tShift + Ins"),
                                                         MenuCommand(32806, "Extract\tCtrl + P"),
                                                     }),
                                           MenuSeparator(),
                                           MenuCommand(32942, "Cut objects\tT"),
                                           MenuCommand(32812, "Group\tCtrl + L"),
                                           MenuCommand(32813, "Ungroup\tCtrl + M"),
                                           MenuSeparator(),
                                           MenuCommand(33267, "Save objects as takes...\tCtrl + F"),
                                           MenuCommand(33564, "Add track\tShift + L"),
                                           MenuCommand(32973, "Object properties...\tCtrl + E"),
                                           MenuCommand(33061, "Lock options..."),
                                           MenuCommand(33000, "Slideshow text..."),
                                           MenuPopup("Mouse mode",
                                                     {
                                                         MenuCommand(482, "Single objects\tAlt + 1"),
                                                         MenuCommand(483, "Context help\tAlt + 8"),
                                                         MenuCommand(484, "Cut"),
                                                         MenuCommand(485, "Drawing (speed and pitch)\tAlt + 4"),
                                                         MenuCommand(486, "Audio preview\tAlt + 6"),
                                                         MenuCommand(487, "Scrub\tAlt + 7"),
                                                         MenuCommand(488, "Link objects within one track"),
                                                         MenuCommand(489, "Link objects over all tracks"),
                                                     }),
                                           MenuSeparator(),
                                           MenuPopup("Set marker",
                                                     {
                                                         MenuCommand(32843, "Marker 1\t  Ctrl + Alt + 1"),
                                                         MenuCommand(32844, "Marker 2\t  Ctrl + Alt + 2"),
                                                         MenuCommand(32845, "Marker 3\t  Ctrl + Alt + 3"),
                                                     }),
                                           MenuPopup("Goto marker",
                                                     {
                                                         MenuCommand(32853, "Marker 1\t  Shift + 1"),
                                                         MenuCommand(32854, "Marker 2\t  Shift + 2"),
                                                         MenuCommand(32855, "Marker 3\t  Shift + 3"),
                                                     }),
                                       }) } });

    // The entries are literals except for the Audio popup, whose items come from a lambda called
    // on the spot while this argument is being built. Loading and saving come in opposite orders
    // for video and audio effects, so check the id as well as the position when editing: video
    // loads with 33658 and saves with 33622, audio saves with 33619 and loads with 33620.
    RegisterMenuResource({ kEffectsMenu,
                           { MenuPopup("E&ffects",
                                       {
                                           MenuCommand(33536, "Title editor...\tAlt + Shift + T"),
                                           MenuCommand(33641, "Picture restoration...\tShift + X"),
                                           MenuCommand(33505, "Reset video effects\tShift + C"),
                                           MenuCommand(33658, "Load video effects..."),
                                           MenuCommand(33622, "Save video effects..."),
                                           MenuCommand(33354, "Edit picture..."),
                                           MenuCommand(33195, "Paint program..."),
                                           MenuSeparator(),
                                           MenuCommand(33530, "Fade in and out\tShift + F"),
                                           MenuCommand(33621, "Reset audio effects\tShift + D"),
                                           MenuCommand(33619, "Save audio effects..."),
                                           MenuCommand(33620, "Load audio effects..."),
                                           MenuCommand(3032, "DirectX Plug Ins..."),
                                           MenuPopup("Audio", [] {
                                               // A braced list cannot splice a whole vector in
                                               // among its items, so the popup's contents are put
                                               // together in a local vector first. This is a
                                               // separate copy, and the additions below stay out of
                                               // the sound object's menu.
                                               std::vector<MenuItem> items = AudioProcessingItems();
                                               // The shared list ends with a command, 33589, so
                                               // this separator does not meet another one. If a
                                               // separator were ever put at the end there, two
                                               // would follow each other here.
                                               items.push_back(MenuSeparator());
                                               // Both finder commands have their keys in the
                                               // accelerator table, Alt+Y for 33736 and Alt+X for
                                               // 33738.
                                               items.push_back(MenuCommand(33736, "BPM Finder...\tAlt + Y"));
                                               items.push_back(MenuCommand(33738, "Loop Finder...\tAlt + X"));
                                               // Returned by value, so the popup gets its own items
                                               // and nothing refers to the local vector afterwards.
                                               return items;
                                           }()),
                                           MenuCommand(33755, "Object rubber curves"),
                                           MenuSeparator(),
                                           MenuPopup("Effect library",
                                                     {
                                                         MenuCommand(33659, "Video effects\tCtrl + Alt + V"),
                                                         MenuCommand(33660, "Audio effects\tCtrl + Alt + A"),
                                                         MenuCommand(22767, "Slide effects\tCtrl + Alt + B"),
                                                         MenuCommand(22768, "Title effects\tCtrl + Alt + T"),
                                                         MenuCommand(33745, "Video Mix FX\tCtrl + Alt + W"),
                                                         MenuCommand(33746, "Visuals\tCtrl + Alt + U"),
                                                     }),
                                       }) } });

    // Several keys here differ from those of other menus only by their modifiers. M alone opens
    // the mixer, 33271, while Ctrl+M ungroups objects, 32813; Shift+B optimizes the view, 33079,
    // while Ctrl+B reverses audio, 33104. When giving an item a new key, compare the key together
    // with its modifiers against the whole accelerator table, because the first matching entry
    // wins.
    RegisterMenuResource({ kViewMenu,
                           { MenuPopup("&View",
                                       {
                                           MenuCommand(33587, "Full-size Arranger\tL"),
                                           MenuCommand(59399, "Video monitor\tV"),
                                           MenuCommand(33588, "Media Pool\tF"),
                                           MenuCommand(33271, "Mixer\tM"),
                                           MenuSeparator(),
                                           MenuCommand(33578, "Show slideshow overview\tShift + A"),
                                           MenuCommand(33576, "Show time\tCtrl + Shift + I"),
                                           MenuCommand(33789, "Extended object representation"),
                                           MenuCommand(33079, "Optimize slideshow view\tShift + B"),
                                           MenuSeparator(),
                                           MenuCommand(33473, "Display tool tips"),
                                           MenuCommand(33489, "DirectSound output"),
                                       }) } });
}

}  // namespace res
