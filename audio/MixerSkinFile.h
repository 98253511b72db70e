#pragma once
// The mixer's skin file "mixer.ini" in the skin folder: sections named
// after the controls of the mixer's tree place, size, colour and dress
// them; the file cannot add or remove controls. Without the file the
// built-in layout and pictures apply.
//
// Thread: the user-interface thread.

#include "controls/kit/SctrlControl.h"

#include <filesystem>
#include <span>
#include <string>

namespace vistrel {

struct MixerTree;
struct ProjektInfo;

/// One row of a section table: the parameter id, the number of instances
/// (sub-indices 0..n-1) and the section name.
struct MixerSkinSection {
    int32_t id;
    int32_t instances;
    const char* name;
};

/// The sections applied to each strip, and those applied to the root tree.
std::span<const MixerSkinSection> StripSkinSections();
std::span<const MixerSkinSection> RootSkinSections();

/// The skin folder: "Bitmaps" (or "bitmaps") in the program folder, else
/// "../bitmaps" beside it. Also the search path of the mixer's pictures.
std::filesystem::path MixerSkinFolder();
/// The skin file in the skin folder.
std::filesystem::path MixerSkinPath();
/// True when the skin file can be opened for reading.
bool MixerSkinExists();

/// Parses the skin text and applies it to `top` (the root or a strip
/// group of `tree`) with the section table.
void ParseSkinText(MixerTree& tree, SctrlControl* top, std::span<const MixerSkinSection> table, const char* text,
                   size_t length);
/// Reads the file (0 < size < 65535 bytes, else it is not used) and
/// applies it; false when it was not used.
bool ApplySkinFile(MixerTree& tree, SctrlControl* top, const std::filesystem::path& file,
                   std::span<const MixerSkinSection> table);
/// The file to the root with the root table, then to every strip with the
/// strip table.
void LoadMixerSkin(ProjektInfo* project);

/// The skin's colours that only the skin file keeps.
struct MixerSkinExtras {
    win::COLORREF delbg1 = 0xC8C8C8, delbg2 = 0xAAAAAA;
    win::COLORREF panbg1 = 0xC8C8C8, panbg2 = 0xAAAAAA;
    int32_t paintSelections = 5;
};
MixerSkinExtras& TheMixerSkinExtras();
/// The skin's global colours and heights to their defaults.
void ResetMixerSkinDefaults();

}  // namespace vistrel
