// The list's test for numbered variants of a sound-pool loop (Bass1.wav,
// Bass2.wav, Bass3.wav): an object placed from such a file gets its pool's
// harmony table.

#include "explorer/FileListLocation.h"
#include "explorer/ItemBase.h"
#include "explorer/PathHelpers.h"
#include "explorer/PathQueries.h"
#include "explorer/SoundPoolCatalog.h"
#include "explorer/frame/ExplorerHost.h"
#include "explorer/list/AppListView.h"
#include "explorer/list/FileListModel.h"

#include <QString>

#include <array>

namespace vistrel {

namespace {

    constexpr int kCdRomDrive = 5;

    bool BeginsWithNoCase(const std::string& text, const std::string& start)
    {
        return QString::fromStdString(text).startsWith(QString::fromStdString(start), Qt::CaseInsensitive);
    }

    // The file name of `path` without folder and extension.
    std::string BareName(const std::string& path)
    {
        size_t const slash = path.find_last_of("/\\");
        std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        // The folder part is cut first, so a dot in a folder name is not taken for the extension.
        // "Pool\Bass1.wav" gives "Bass1".
        size_t const dot = name.find_last_of('.');
        if (dot != std::string::npos)
            name.erase(dot);
        return name;
    }

    // `path` cut after its second-to-last separator: the folder two levels
    // above the file, with its separator.
    std::string GrandparentFolder(const std::string& path)
    {
        size_t const last = path.find_last_of("/\\");
        // With the separator at position 0, last - 1 would wrap round and the second search would
        // cover the whole path again.
        if (last == std::string::npos || last == 0)
            return {};
        size_t const before = path.find_last_of("/\\", last - 1);
        return before == std::string::npos ? std::string() : path.substr(0, before + 1);
    }

    // The name of the folder that holds the file `path`.
    std::string HoldingFolderName(const std::string& path)
    {
        size_t const last = path.find_last_of("/\\");
        if (last == std::string::npos || last == 0)
            return {};
        size_t const before = path.find_last_of("/\\", last - 1);
        // Without an earlier separator the name starts at the beginning: "Bass\Bass1.wav" gives
        // "Bass".
        return path.substr(before == std::string::npos ? 0 : before + 1, last - (before == std::string::npos ? 0 : before + 1));
    }

} // namespace

bool CAppListView::HasHarmonyVariants(const std::string& path)
{
    if (path.empty())
        return false;
    // A path on a CD-ROM drive is accepted from any folder; elsewhere it has to begin with the
    // host's sound-pool directory.
    if (GetPathDriveType(path) != kCdRomDrive) {
        ExplorerHost* host = GetExplorerHost();
        if (!BeginsWithNoCase(path, host ? host->SoundPoolDirectory() : std::string()))
            return false;
    }
    // The patterns are kept between calls for the pool last read. For "D:\Pool\Bass\Bass1.wav"
    // that pool is "D:\Pool\", so other instruments below it reuse them. A path outside it, or an
    // empty pattern list, causes a new read.
    if (m_noHarmonyPatterns.empty() || !BeginsWithNoCase(path, m_noHarmonyPool)) {
        m_noHarmonyPatterns.clear();
        ReadInstrumentsWithoutHarmonies(path, std::string(), m_noHarmonyPatterns);
        m_noHarmonyPool = GrandparentFolder(path);
    }
    std::string const instrument = HoldingFolderName(path);
    for (const std::string& pattern : m_noHarmonyPatterns)
        if (MatchWildcard(pattern, instrument, false))
            return false;
    // The last character is the variant number and the rest is the shared base, so a bare name
    // needs at least two characters.
    std::string base = BareName(path);
    if (base.size() < 2)
        return false;
    base.pop_back();
    QString const wanted = QString::fromStdString(base);
    // Indexed by the digit itself; slot 0 stays unused. The range test in the loop keeps the index
    // within 1 to 7.
    std::array<bool, 8> variants {};
    for (const auto& row : m_location->Rows()) {
        std::string name = BareName(row->GetPath());
        if (name.size() < 2)
            continue;
        char const last = name.back();
        name.pop_back();
        if (QString::fromStdString(name).compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        // One row with the same base and another ending rejects the whole set: Bass1, Bass2 and
        // Bass3 pass, but a listed Bass8 or BassX makes the answer false.
        if (last < '1' || last > '7')
            return false;
        variants[size_t(last - '0')] = true;
    }
    // Variants 4 to 7 are optional.
    return variants[1] && variants[2] && variants[3];
}

} // namespace vistrel
