// The user transition file reader (".trp") and the transition descriptions
// made from its records: whatever chunks read are taken as the file's
// records, each stored as 304 bytes and read back (it must store the same
// bytes again), and each made into a description for a slideshow as applying the
// file does. Paths in a record name no file of a transition folder here, so
// a description never loads anything.

#include "fuzz/FuzzSupport.h"
#include "video/transitions/TransitionFile.h"
#include "video/transitions/TransitionInfo.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace {

using namespace vistrel;

void Check(const TransitionRecord& record, ProjektInfo* show, double frameRate)
{
    // A path fills at most 259 bytes of its field: the record as stored must
    // read back to the same stored bytes.
    std::array<uint8_t, kTransitionRecordFileBytes> stored {}, again {};
    StoreTransitionRecord(record, stored.data());
    StoreTransitionRecord(LoadTransitionRecord(stored), again.data());
    if (stored != again)
        __builtin_trap();
    CTransitionInfo info(record, show, frameRate);
    (void)info.GetLength(show);
}

// One slideshow for the whole run, with an empty transition folder.
ProjektInfo* Slideshow()
{
    static ProjektInfo* const show = [] {
        fuzz::EnsureEngine();
        std::filesystem::create_directories(fuzz::Folder() / "Plugins");
        Settings().SlideDirectory = (fuzz::Folder() / "Plugins").string() + "/";
        NewProjektInfo info;
        InitNewProjektInfo(&info);
        info.name = "Fuzz.DSQ";
        info.tracks = 2;
        ProjektInfo* project = CreateProjekt(&info, 0);
        if (!project)
            std::abort();
        return project;
    }();
    return show;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ProjektInfo* show = Slideshow();
    std::span<const uint8_t> const bytes(data, size);
    std::vector<TransitionFileItem> items;
    ParseTransitionFile(bytes, items);
    double frameRate = 25.0;
    for (const TransitionFileItem& item : items) {
        if (item.kind == TransitionFileItem::Header)
            frameRate = item.frameRate;
        else if (item.kind == TransitionFileItem::Record)
            Check(item.record, show, frameRate);
    }
    // The bytes as one bare record too.
    TransitionRecord const bare = LoadTransitionRecord(bytes.first(std::min<size_t>(size, kTransitionRecordFileBytes)));
    Check(bare, show, 25.0);
    return 0;
}
