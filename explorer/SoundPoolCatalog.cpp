/*
 * Finds harmony tables and instrument lists for the pool that holds a file, looking in the
 * catalogue first and then in the pool's own description. Both places are found from the path
 * alone: the file's folder is an instrument folder, and the folder above it is the pool. The table
 * functions work on the one table behind HarmonyTable, so a load changes what every later reader
 * sees and a store writes what the last loads left there. Lists go straight to the caller and
 * share only the catalogue file.
 */
#include "explorer/SoundPoolCatalog.h"

#include "explorer/PathHelpers.h"
#include "explorer/PathQueries.h"
#include "platform/ProgramFolder.h"
#include "platform/win/Profile.h"

#include <QString>

namespace vistrel {

namespace {

    constexpr int kCdRomDrive = 5;
    constexpr size_t kSlotCharacters = 15;

    std::string ReadProfileText(const std::string& file, const std::string& section, const char* key, size_t size)
    {
        // One character more than the call may fill, zeroed, so the text always ends. A missing
        // key reads as an empty text, which the callers treat as not found.
        std::vector<char> buffer(size + 1, '\0');
        win::GetPrivateProfileString(section.c_str(), key, "", buffer.data(), win::DWORD(size), file.c_str());
        return buffer.data();
    }

    // The folder of `path` with its separator: the text up to and with the
    // last separator; empty when there is none.
    std::string CatalogFolderOf(const std::string& path)
    {
        size_t const slash = path.find_last_of("/\\");
        return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    }

    // The name of the folder above the folder of the file `path`.
    std::string PoolFolderName(const std::string& path)
    {
        // For "/pools/House/Drums/a.wav" the folder is "/pools/House/Drums/", the one above
        // "/pools/House/", and the result "House". Each closing separator is cut off before the
        // next search, which would otherwise find that same separator again.
        std::string const folder = CatalogFolderOf(path);
        if (folder.size() < 2)
            return {};
        std::string const above = CatalogFolderOf(folder.substr(0, folder.size() - 1));
        if (above.size() < 2)
            return {};
        std::string const pool = above.substr(0, above.size() - 1);
        size_t const slash = pool.find_last_of("/\\");
        return slash == std::string::npos ? pool : pool.substr(slash + 1);
    }

} // namespace

HarmonyTableSlots& HarmonyTable()
{
    static HarmonyTableSlots table;
    return table;
}

std::string GetSoundPoolCatalogPath() { return (ProgramFolder() / "soundpools.dat").string(); }

bool GetBpmInfPath(const std::string& path, std::string& out)
{
    std::string const folder = CatalogFolderOf(path);
    if (folder.size() < 2)
        return false;
    // "/pools/House/Drums/a.wav" gives "/pools/House/BPM.inf". A pool that is the root itself
    // passes here with "/BPM.inf", though PoolFolderName finds no name for it.
    std::string const above = CatalogFolderOf(folder.substr(0, folder.size() - 1));
    if (above.empty())
        return false;
    out = above + "BPM.inf";
    return true;
}

bool GetSoundPoolSection(const std::string& path, const std::string& label, std::string& out,
    std::string* rememberedLabel)
{
    std::string const volume = !label.empty() ? label : GetVolumeLabelIfPresent(path);
    if (QString::fromStdString(volume).compare(QStringLiteral("Audio CD"), Qt::CaseInsensitive) == 0)
        return false;
    // Filled in before the pool is looked for, so the label is remembered even when the call then
    // returns false; the label of an audio CD is not.
    if (rememberedLabel && rememberedLabel->empty())
        *rememberedLabel = volume;
    if (volume.empty())
        return false;
    std::string const pool = PoolFolderName(path);
    if (pool.empty())
        return false;
    // Label "Disc1" and pool "House" give the section "Disc1\House".
    out = volume + "\\" + pool;
    return true;
}

bool ReadHarmonyTable(const std::string& iniFile, const std::string& section)
{
    HarmonyTableSlots& table = HarmonyTable();
    bool sample = false;
    for (int n = 1; n <= 7; ++n) {
        std::string const key = "Sample" + std::to_string(n);
        std::string const value = ReadProfileText(iniFile, section, key.c_str(), 100);
        if (value.empty())
            continue;
        // Keys count from 1, slots from 0. Each hit goes into the shared table at once, and a
        // missing key leaves its slot as it was.
        table.samples[size_t(n - 1)] = value.substr(0, kSlotCharacters);
        sample = true;
    }
    std::string const scale = ReadProfileText(iniFile, section, "Scale", 100);
    if (scale.empty())
        return sample;
    table.scale = scale.substr(0, kSlotCharacters);
    return true;
}

void StoreHarmonyTable(const std::string& path, std::string* rememberedLabel)
{
    std::string section;
    // A remembered label that is not empty is used as it is and spares the volume lookup; an empty
    // one is looked up and filled in for the next call.
    if (!GetSoundPoolSection(path, rememberedLabel ? *rememberedLabel : std::string(), section, rememberedLabel))
        return;
    std::string const catalogue = GetSoundPoolCatalogPath();
    const HarmonyTableSlots& table = HarmonyTable();
    for (int n = 1; n <= 7; ++n) {
        std::string const key = "Sample" + std::to_string(n);
        win::WritePrivateProfileString(section.c_str(), key.c_str(), table.samples[size_t(n - 1)].c_str(),
            catalogue.c_str());
    }
    win::WritePrivateProfileString(section.c_str(), "Scale", table.scale.c_str(), catalogue.c_str());
}

bool LoadHarmonyTable(const std::string& path, std::string* rememberedLabel)
{
    std::string section;
    if (GetSoundPoolSection(path, rememberedLabel ? *rememberedLabel : std::string(), section, rememberedLabel)
        && ReadHarmonyTable(GetSoundPoolCatalogPath(), section))
        return true;
    std::string bpmInf;
    if (!GetBpmInfPath(path, bpmInf))
        return false;
    bool const read = ReadHarmonyTable(bpmInf, "HarmonyTable");
    // Only a table just read from the description is stored, because StoreHarmonyTable writes the
    // shared table as it stands.
    if (read && GetPathDriveType(path) == kCdRomDrive)
        StoreHarmonyTable(path, rememberedLabel);
    return read;
}

bool ReadSoundPoolList(const std::string& path, const std::string& label, std::vector<std::string>& items,
    const char* key)
{
    std::string const catalogue = GetSoundPoolCatalogPath();
    std::string section;
    bool const hasSection = GetSoundPoolSection(path, label, section, nullptr);
    std::string value;
    if (hasSection)
        value = ReadProfileText(catalogue, section, key, 1024);
    std::string bpmInf;
    if (value.empty() && GetBpmInfPath(path, bpmInf)) {
        value = ReadProfileText(bpmInf, "HarmonyTable", key, 1024);
        // Unlike the harmony table, a list is copied whatever the drive, so the next call finds it
        // in the catalogue. This stays inside the branch so that an "AllSoundPools" list is not
        // copied into a pool's section.
        if (!value.empty() && hasSection)
            win::WritePrivateProfileString(section.c_str(), key, value.c_str(), catalogue.c_str());
    }
    if (value.empty())
        value = ReadProfileText(catalogue, "AllSoundPools", key, 1024);
    // Clearing on failure also drops the items the caller passed in.
    if (value.empty() || !SplitToStringArray(value.substr(0, 1023), ';', items)) {
        items.clear();
        return false;
    }
    return true;
}

bool ReadInstrumentsWithoutHarmonies(const std::string& path, const std::string& label,
    std::vector<std::string>& items)
{
    return ReadSoundPoolList(path, label, items, "InstrumentsWithoutHarmonies");
}

} // namespace vistrel
