#pragma once
// The sound-pool catalogue: a profile file "soundpools.dat" in the program
// folder that remembers per pool (section "<volume label>\<pool folder>")
// its harmony table ("Sample1" .. "Sample7", "Scale") and its lists
// (";"-separated, such as "InstrumentsWithoutHarmonies"), with the section
// "AllSoundPools" for lists that hold for every pool. A pool is a folder of
// instrument folders; its description file "BPM.inf" beside them holds the
// same keys in its section "HarmonyTable". A pool on a CD-ROM is copied into
// the catalogue when its table is first read, so that the disc is known
// again without reading the description.
//
// Thread: the user-interface thread (the harmony table is program-wide).

#include <array>
#include <string>
#include <vector>

namespace vistrel {

/// The program-wide harmony table: seven sample names and a scale of at most
/// 15 characters each. A load replaces only the slots whose keys it finds.
struct HarmonyTableSlots {
    std::array<std::string, 7> samples;
    std::string scale;
};
HarmonyTableSlots& HarmonyTable();

/// The catalogue file: "soundpools.dat" in the program folder.
std::string GetSoundPoolCatalogPath();
/// The "BPM.inf" of the pool that holds the file `path` (in the folder
/// above the file's folder); false for an empty path or a file whose folder
/// has no folder above it.
bool GetBpmInfPath(const std::string& path, std::string& out);
/// The catalogue section of the pool holding `path`: "<label>\<pool folder
/// name>" with `label`, or when that is empty the label of the volume that
/// holds the path. An audio CD ("Audio CD") and an empty label give false.
/// `rememberedLabel` (may be null) takes the label when it is empty.
bool GetSoundPoolSection(const std::string& path, const std::string& label, std::string& out,
    std::string* rememberedLabel);
/// Reads "Sample1" .. "Sample7" and "Scale" of `section` in the profile
/// file `iniFile` into the harmony table: true with a scale, else true when
/// a sample was found.
bool ReadHarmonyTable(const std::string& iniFile, const std::string& section);
/// Writes the harmony table into the catalogue section of the pool of
/// `path`; nothing when it has none.
void StoreHarmonyTable(const std::string& path, std::string* rememberedLabel);
/// The harmony table of the pool holding `path`: from its catalogue
/// section, else from its "BPM.inf" (copied into the catalogue when the
/// pool lies on a CD-ROM). False when neither has one.
bool LoadHarmonyTable(const std::string& path, std::string* rememberedLabel);
/// Appends the items of the list `key` of the pool holding `path` (its
/// catalogue section, else its "BPM.inf" - then also written into the
/// catalogue section - else "AllSoundPools") to `items`; false (and
/// `items` emptied) when there is none.
bool ReadSoundPoolList(const std::string& path, const std::string& label, std::vector<std::string>& items,
    const char* key);
/// ReadSoundPoolList of "InstrumentsWithoutHarmonies".
bool ReadInstrumentsWithoutHarmonies(const std::string& path, const std::string& label,
    std::vector<std::string>& items);

} // namespace vistrel
