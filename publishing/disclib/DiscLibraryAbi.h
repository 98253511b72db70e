#pragma once
// What the program and its disc-authoring library (libvistrel-disc.so)
// exchange: the exports looked up by name, the records handed across, and
// the host callback table. Every record starts with its own size and keeps
// 32-bit fields; where a record carries something of the other side (a
// function, a text, a writer, a file) the field holds a 32-bit handle that
// the program gives out and resolves (DiscHostLink::resolve), so that the
// layouts stay the same on every machine.
//
// Both sides include this header; nothing here belongs to either side's code.
// Thread: every call in both directions runs on the user-interface thread.

#include <cstddef>
#include <cstdint>

extern "C" {

/// A 32-bit handle of the program's handle table; 0 is no handle.
using DiscHandle32 = uint32_t;

/// How the library reaches the program's handles and its export.
struct DiscHostLink {
    uint32_t size; ///< sizeof(DiscHostLink)
    /// The object behind a handle, or null for 0 or an unknown handle.
    void* (*resolve)(DiscHandle32 handle);
    /// A handle for the library's own `object` (a picture, a file name
    /// buffer, a progress function) to put into a callback's arguments.
    DiscHandle32 (*hold)(void* object);
    /// Forgets a handle from `hold`.
    void (*release)(DiscHandle32 handle);
    /// Exports the slideshow `project` as an MPEG file at `path` (".mpg"
    /// is added when missing) with the writer `writer` configured for the
    /// disc type (0 DVD, 1 VCD, 2 SVCD). 0 on success.
    int32_t (*exportMovie)(void* project, const char* path, DiscHandle32 writer, int32_t discType);
};

struct DiscLibraryInit {
    uint32_t size; ///< 24
    DiscHandle32 callbacks; ///< the DiscHostCallbacks table
    DiscHandle32 productName; ///< text
    DiscHandle32 applicationName; ///< text
    uint32_t reserved[2];
};

struct DiscRecord {
    uint32_t size; ///< 76
    DiscHandle32 writer; ///< the MPEG writer (IOVVideoExport)
    char name[64]; ///< without extension, zero-terminated
    int32_t tvNorm; ///< 0 PAL, 1 NTSC
};

struct DiscTime {
    int32_t unit; ///< 0: 1/48000 s; any other value: project samples
    int32_t reserved;
    int64_t value;
};

/// The third argument of ShowEditTab (12 bytes).
struct EditTabRequestRecord {
    int32_t disc;
    DiscHandle32 project; ///< the slideshow shown in the mixer window, 0 none
    int32_t last; ///< -1
};

struct EditTabResult {
    uint32_t size; ///< 84
    uint32_t words[19];
    uint32_t changed; ///< offset 80: non-zero when the user changed the disc
};

struct ChapterIoRecord {
    uint32_t reserved[2];
    DiscHandle32 file; ///< a DiscChunkStream
    uint32_t chunkSize; ///< 0 when saving, the chunk's data size when loading
};

/// What a ChapterIoRecord's file handle stands for: the data of one open
/// "mcin" chunk.
struct DiscChunkStream {
    const uint8_t* data; ///< loading: the chunk's data
    uint32_t size; ///< loading: its size
    /// Saving: appends `count` bytes to the chunk; 0 on success.
    int32_t (*write)(DiscChunkStream* stream, const void* bytes, uint32_t count);
    void* user; ///< the program's own
};

struct DiscHostCallbacks {
    uint32_t size; ///< 84
    DiscHandle32 entries[20]; ///< entry n at offset 4 * n
};

struct DiscProjectInfoRecord {
    uint32_t size; ///< 88
    char title[64];
    int32_t chapterCount;
    DiscTime length;
};

struct DiscChapterInfo {
    uint32_t size;
    char name[68];
    DiscTime position;
    DiscTime length;
    int32_t flag;
};

/// Disc types.
enum : int32_t { kDiscTypeDvd = 0, kDiscTypeVcd = 1, kDiscTypeSvcd = 2 };

/// The host callbacks, by entry number.
using DiscProjectInfoFn = int32_t (*)(void* project, DiscProjectInfoRecord* info);
using DiscSaveProjectFn = int32_t (*)(void* project, char* path);
using DiscOpenSlideshowFn = void* (*)(const char* path, int32_t mode, const char* referencePath);
using DiscConfigureWriterFn = int32_t (*)(DiscHandle32 writer, int32_t discType);
using DiscRenderFrameFn = int32_t (*)(void* project, void* request);
using DiscStartPreviewFn = int32_t (*)(void* project, void* request);
using DiscStopPreviewFn = int32_t (*)();
using DiscSetShuttleModeFn = int32_t (*)(const int32_t* record);
using DiscChapterFn = int32_t (*)(void* project, int32_t index, DiscChapterInfo* info);
using DiscGetChapterDataFn = uint32_t (*)(void* project, int32_t index);
using DiscConstantFn = int32_t (*)();
using DiscErrorTextFn = const char* (*)(int32_t code);
using DiscDebugCallFn = int32_t (*)(int32_t function, int32_t parameter);
using DiscEncodeStillClipFn = int32_t (*)(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
    uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
    uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
using DiscChooseTempFolderFn = int32_t (*)();
using DiscProgressFn = int32_t (*)(int32_t percent, uint32_t user);

enum : int {
    kDiscCbProjectInfo = 1,
    kDiscCbSaveProject = 3,
    kDiscCbOpenSlideshow = 4,
    kDiscCbConfigureWriter = 5,
    kDiscCbRenderFrame = 6,
    kDiscCbStartPreview = 7,
    kDiscCbStopPreview = 8,
    kDiscCbSetShuttleMode = 9,
    kDiscCbSetChapter = 10,
    kDiscCbGetChapter = 11,
    kDiscCbGetChapterData = 12,
    kDiscCbConstant13 = 13,
    kDiscCbConstant14 = 14,
    kDiscCbErrorText = 15,
    kDiscCbDebugCall = 16,
    kDiscCbEncodeStillClip = 17,
    kDiscCbChooseTempFolder = 18,
    kDiscCbConstant20 = 20,
};

/// The library's exports.
using InitQLDLLFn = int32_t (*)(const DiscLibraryInit* init);
using GetDllVersionNrFn = int32_t (*)();
using SetTempDirFn = int32_t (*)(const char* folder);
/// Optional: the folder where the library lists the work folders it has
/// open, so that a later start finds those a killed run left.
using SetWorkFolderListFn = int32_t (*)(const char* folder);
using CreateVideoDiscFn = int32_t (*)(DiscRecord* record);
using DiscMovieFn = int32_t (*)(int32_t disc, void* project);
using GetVideoDiscPropFn = int32_t (*)(int32_t disc, DiscRecord* record);
using SetVideoDiscPropFn = int32_t (*)(int32_t disc, const DiscRecord* record, int32_t selector);
using DeleteVideoDiscFn = int32_t (*)(int32_t disc, DiscRecord* record);
using LoadVideoDiscFn = int32_t (*)(int32_t disc, const char* path, int32_t mode, const char* secondPath);
using ShowEditTabFn = int32_t (*)(void* hostWindow, int32_t disc, const EditTabRequestRecord* request);
using HideEditTabFn = int32_t (*)(EditTabResult* result);
using CreateChapterDataFn = uint32_t (*)();
using DuplicateChapterDataFn = uint32_t (*)(uint32_t handle);
using DeleteChapterDataFn = void (*)(uint32_t handle);
using ChapterIoFn = int32_t (*)(uint32_t handle, const ChapterIoRecord* record);
using ExitQLDLLFn = void (*)();
/// Our own export: hands the library the program's link (before InitQLDLL):
/// its handles and its export of movies, with which the library makes discs.
using QLConnectHostFn = int32_t (*)(const DiscHostLink* link);

/// LoadVideoDisc modes: 0 load the disc project file, 1 write it, 2 (disc 0) delete it.
enum : int32_t { kDiscFileLoad = 0, kDiscFileSave = 1, kDiscFileDelete = 2 };
/// SetVideoDiscProp selectors.
enum : int32_t { kDiscPropName = 1, kDiscPropTvNorm = 4 };

} // extern "C"

static_assert(sizeof(DiscLibraryInit) == 24);
static_assert(sizeof(DiscRecord) == 76);
static_assert(sizeof(DiscTime) == 16);
static_assert(sizeof(EditTabRequestRecord) == 12);
static_assert(sizeof(EditTabResult) == 84);
static_assert(sizeof(ChapterIoRecord) == 16);
static_assert(sizeof(DiscHostCallbacks) == 84);
static_assert(sizeof(DiscProjectInfoRecord) == 88);
static_assert(offsetof(DiscProjectInfoRecord, chapterCount) == 68);
static_assert(offsetof(DiscProjectInfoRecord, length) == 72);
static_assert(offsetof(DiscChapterInfo, position) == 72);
static_assert(offsetof(DiscChapterInfo, length) == 88);
static_assert(offsetof(DiscChapterInfo, flag) == 104);
