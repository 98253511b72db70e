// The exports of the disc library, looked up by name by the program.

#include "publishing/disclib/DiscImageMaker.h"
#include "publishing/disclib/DiscModel.h"
#include "publishing/disclib/MovieTreeTab.h"

#include <QFile>

#include <algorithm>
#include <cstring>

// C linkage keeps the names unmangled so that a lookup by name finds them; default visibility
// exports them even from a build that hides its symbols.
#define QL_EXPORT extern "C" __attribute__((visibility("default")))

using namespace qldisc;

namespace {

constexpr int32_t kVersion = 22;

// Serves both directions: with `load` the stream's bytes replace the chapter's data, otherwise the
// data is handed to the stream's `write`. Returns 0 on success and 1 on failure; a null record, an
// unknown chapter or an unresolved file handle is a failure.
int32_t ReadChunk(uint32_t handle, const ChapterIoRecord* record, bool load)
{
    ChapterData* data = FindChapterData(handle);
    auto* stream = record ? static_cast<DiscChunkStream*>(Resolve(record->file)) : nullptr;
    if (!data || !stream)
        return 1;
    if (load) {
        // The smaller size wins: a record that says 100 over a stream of 60 reads 60 bytes.
        uint32_t const size = std::min(record->chunkSize, stream->size);
        if (!stream->data && size)
            return 1;
        // The parse result is not checked. A chunk ParseChapter rejects still has its bytes kept
        // in `loaded`, from which SerializeChapter later writes them back unchanged.
        ChapterData read;
        ParseChapter(stream->data, size, read);
        read.loaded.assign(stream->data, stream->data + size);
        *data = std::move(read);
        return 0;
    }
    std::vector<uint8_t> const bytes = SerializeChapter(*data);
    return stream->write && stream->write(stream, bytes.data(), uint32_t(bytes.size())) == 0 ? 0 : 1;
}

// Clearing the whole field leaves the last byte zero, so a name of 70 bytes is cut to 63 and still
// terminated.
void CopyName(char (&field)[64], const std::string& name)
{
    std::memset(field, 0, sizeof field);
    std::strncpy(field, name.c_str(), sizeof field - 1);
}

} // namespace

QL_EXPORT int32_t QLConnectHost(const DiscHostLink* link)
{
    // A larger link is accepted too, unlike the records below, whose sizes must match exactly.
    if (!link || link->size < sizeof(DiscHostLink) || !link->resolve || !link->hold || !link->release)
        return 1;
    Lib().link = *link;
    return 0;
}

QL_EXPORT int32_t InitQLDLL(const DiscLibraryInit* init)
{
    // QLConnectHost has to come first: the handles in `init` can only be resolved through its
    // link.
    if (!init || init->size != sizeof(DiscLibraryInit) || !Lib().link.resolve)
        return 1;
    Lib().init = *init;
    Lib().initialised = true;
    return 0;
}

QL_EXPORT int32_t GetDllVersionNr() { return kVersion; }

QL_EXPORT int32_t SetTempDir(const char* folder)
{
    if (!folder || !*folder)
        return 1;
    Lib().tempFolder = folder;
    return 0;
}

QL_EXPORT int32_t SetWorkFolderList(const char* folder)
{
    if (!folder || !*folder)
        return 1;
    Lib().workFolderList = folder;
    return 0;
}

// Returns the new disc's handle, so 0 means failure here, where the other disc calls return 0 for
// success.
QL_EXPORT int32_t CreateVideoDisc(DiscRecord* record)
{
    if (!Lib().initialised || !record || record->size != sizeof(DiscRecord))
        return 0;
    Disc disc;
    // Terminates the name in the caller's own record before it is read as a C string.
    record->name[sizeof record->name - 1] = 0;
    disc.name = record->name;
    disc.tvNorm = record->tvNorm == 1 ? 1 : 0;
    disc.writer = record->writer;
    int32_t const handle = Lib().nextDisc++;
    Lib().discs[handle] = std::move(disc);
    return handle;
}

QL_EXPORT int32_t AddMovieToDisc(int32_t handle, void* project)
{
    Disc* disc = FindDisc(handle);
    if (!disc || !project)
        return 1;
    // A movie already on the disc is not added again, and the call still succeeds.
    if (std::find(disc->movies.begin(), disc->movies.end(), project) == disc->movies.end())
        disc->movies.push_back(project);
    RefreshMovieTree();
    return 0;
}

QL_EXPORT int32_t RemoveMovieFromDisc(int32_t handle, void* project)
{
    Disc* disc = FindDisc(handle);
    if (!disc)
        return 1;
    auto found = std::find(disc->movies.begin(), disc->movies.end(), project);
    if (found == disc->movies.end())
        return 1;
    disc->movies.erase(found);
    RefreshMovieTree();
    return 0;
}

QL_EXPORT int32_t GetVideoDiscProp(int32_t handle, DiscRecord* record)
{
    Disc* disc = FindDisc(handle);
    if (!disc || !record || record->size != sizeof(DiscRecord))
        return 1;
    record->writer = disc->writer;
    CopyName(record->name, disc->name);
    record->tvNorm = disc->tvNorm;
    return 0;
}

QL_EXPORT int32_t SetVideoDiscProp(int32_t handle, const DiscRecord* record, int32_t selector)
{
    Disc* disc = FindDisc(handle);
    if (!disc || !record)
        return 1;
    // The selector picks the one property to change. The record is const, so the name is bounded
    // with strnlen instead of being terminated in place.
    if (selector == kDiscPropName)
        disc->name = std::string(record->name, strnlen(record->name, sizeof record->name));
    else if (selector == kDiscPropTvNorm)
        disc->tvNorm = record->tvNorm == 1 ? 1 : 0;
    else
        return 1;
    RefreshMovieTree();
    return 0;
}

QL_EXPORT int32_t DeleteVideoDisc(int32_t handle, DiscRecord* record)
{
    Disc* disc = FindDisc(handle);
    if (!disc)
        return 1;
    if (record)
        record->writer = disc->writer;
    // The tree lets go while the handle still finds the disc; after the erase `disc` dangles and
    // must not be used.
    ForgetDiscInTree(handle);
    Lib().discs.erase(handle);
    return 0;
}

QL_EXPORT int32_t LoadVideoDisc(int32_t handle, const char* path, int32_t mode, const char* secondPath)
{
    if (!path || !*path)
        return 1;
    // Deleting concerns a file and not a disc, so it wants handle 0 and comes before the disc
    // lookup.
    if (mode == kDiscFileDelete)
        return handle == 0 && QFile::remove(QString::fromUtf8(path)) ? 0 : 1;
    Disc* disc = FindDisc(handle);
    if (!disc)
        return 1;
    if (mode == kDiscFileSave)
        return SaveDiscFile(*disc, path) ? 0 : 1;
    if (mode != kDiscFileLoad)
        return 1;
    bool const loaded = LoadDiscFile(*disc, path, secondPath ? secondPath : path);
    RefreshMovieTree();
    return loaded ? 0 : 1;
}

QL_EXPORT int32_t ShowEditTab(void* hostWindow, int32_t handle, const EditTabRequestRecord* request)
{
    if (!hostWindow || !FindDisc(handle))
        return 1;
    ShowMovieTree(static_cast<QWidget*>(hostWindow), handle);
    return 0;
}

// The tab is hidden even when `result` is null or has the wrong size; only the changed flag goes
// unreported then.
QL_EXPORT int32_t HideEditTab(EditTabResult* result)
{
    bool const changed = HideMovieTree();
    if (result && result->size == sizeof(EditTabResult))
        result->changed = changed ? 1 : 0;
    return 0;
}

QL_EXPORT uint32_t CreateChapterData()
{
    uint32_t const handle = Lib().nextChapter++;
    Lib().chapters[handle] = ChapterData {};
    return handle;
}

QL_EXPORT uint32_t DuplicateChapterData(uint32_t handle)
{
    ChapterData* data = FindChapterData(handle);
    if (!data)
        return 0;
    // Copied before the insert, so that nothing depends on `data` staying valid while the
    // container changes.
    ChapterData copy = *data;
    uint32_t const duplicate = Lib().nextChapter++;
    Lib().chapters[duplicate] = std::move(copy);
    return duplicate;
}

QL_EXPORT void DeleteChapterData(uint32_t handle) { Lib().chapters.erase(handle); }

QL_EXPORT int32_t SaveChapterData(uint32_t handle, const ChapterIoRecord* record)
{
    return ReadChunk(handle, record, false);
}

QL_EXPORT int32_t LoadChapterData(uint32_t handle, const ChapterIoRecord* record)
{
    return ReadChunk(handle, record, true);
}

// The tree closes before the discs are cleared. The link stays, so InitQLDLL can follow again
// without another QLConnectHost.
QL_EXPORT void ExitQLDLL()
{
    CloseMovieTree();
    Lib().discs.clear();
    Lib().chapters.clear();
    Lib().initialised = false;
}
