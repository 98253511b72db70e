#pragma once
// The reader interface every media file is read through, the description
// interface of import modules, the records they exchange and the reader base
// class of the built-in readers.
//
// COM rules hold: the interface pointer comes first, results are HRESULTs,
// strings handed out come from the task allocator and the receiver frees
// them. The records cross module boundaries and keep their layout.
//
// Result codes beyond the standard ones: OLE_E_ADVF = not open (for GetFrame
// and Stop: not started); kTimeFormatNotSupported = a time format the reader
// does not take; kProbeDvMaterial (a success code) = DV material inside AVI,
// which belongs to the DV reader; OLE_E_NOTRUNNING = packed UYVY video, which
// the AVI reader refuses.
//
// Thread: the user-interface thread (also the picture cache's idle work); the
// reference count is atomic.

#include "imaging/PackedDIB.h"
#include "media/interfaces/ExportInterfaces.h"
#include "platform/com/Unknown.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace vistrel {

/// {C128C7C3-FFD2-4E82-9837-5E8E6C4F67C2}
constexpr win::IID IID_IOVVideoStream
    = { 0xC128C7C3, 0xFFD2, 0x4E82, { 0x98, 0x37, 0x5E, 0x8E, 0x6C, 0x4F, 0x67, 0xC2 } };
/// {ABE74954-06A8-4516-B27F-2C942A0DCE1E}
constexpr win::IID IID_IOVVideoImportPlugIn
    = { 0xABE74954, 0x06A8, 0x4516, { 0xB2, 0x7F, 0x2C, 0x94, 0x2A, 0x0D, 0xCE, 0x1E } };

/// Media subtypes a reader may be asked to deliver.
/// 24-bit RGB {E436EB7D-524F-11CE-9F53-0020AF0BA770}
constexpr win::GUID MEDIASUBTYPE_RGB24
    = { 0xE436EB7D, 0x524F, 0x11CE, { 0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70 } };
/// Packed YUY2 {32595559-0000-0010-8000-00AA00389B71}
constexpr win::GUID MEDIASUBTYPE_YUY2
    = { 0x32595559, 0x0000, 0x0010, { 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71 } };

constexpr win::HRESULT kTimeFormatNotSupported = win::HRESULT(0x80040003u);
constexpr win::HRESULT OLE_E_NOTRUNNING = win::HRESULT(0x80040005u);
constexpr win::HRESULT kProbeNo = 1;
constexpr win::HRESULT kProbeDvMaterial = 0x40001;

/// The time format of GetFrame and GetTimeRange every reader takes:
/// milliseconds.
constexpr win::DWORD kTimeFormatMs = 2;
/// GetFrame's finer time format, microseconds, taken by the readers that
/// find a picture by its start time (the others refuse it with
/// kTimeFormatNotSupported): a slideshow's frames fall between
/// milliseconds where its frame rate is not a divisor of 1000.
constexpr win::DWORD kTimeFormatUs = 3;

/// Open flags.
constexpr win::DWORD kOpenFieldMode = 0x10;
constexpr win::DWORD kOpenDvResolutionMask = 0x0F; ///< DV reader: 2 half, 4 quarter, 8 DC
constexpr win::DWORD kOpenOtherFieldFirst = 0x200; ///< DV reader: field order

/// GetFrame flags.
constexpr win::DWORD kFrameAtGraphPosition = 1;
constexpr win::DWORD kFrameSequential = 2;
constexpr win::DWORD kFrameKeyFrame = 4;
constexpr win::DWORD kFrameAsDecoded = 8;

/// GetTimeRange ends.
constexpr win::DWORD kRangeStart = 1;
constexpr win::DWORD kRangeEnd = 2;

/// Source kinds of VideoStreamInfo.
constexpr uint32_t kSourceAvi = 1;
constexpr uint32_t kSourceQuickTime = 2;
constexpr uint32_t kSourceDvAvi = 8;
constexpr uint32_t kSourceWindowsMedia = 0x20;
constexpr uint32_t kSourceDirectShowAsf = 0x40;
constexpr uint32_t kSourceDirectShowAsfG726 = 0x80;
constexpr uint32_t kSourceOwnFormat = 0x400;

/// Capability bits of ImportPlugInInfo.
constexpr uint32_t kCapIncludeList = 1;
constexpr uint32_t kCapExcludeList = 2;
constexpr uint32_t kCapNonVideo = 4;
constexpr uint32_t kCapAudio = 8;

/// A module's description. The three strings come from the task allocator
/// and belong to the receiver. Pointers are 64-bit here, so the strings sit
/// at offsets 24, 32 and 40 and the record is 48 bytes; `size` holds that.
struct ImportPlugInInfo {
    uint32_t size = 0;
    win::GUID moduleId;
    uint32_t capabilities = 0;
    char* excludedExtensions = nullptr; ///< "AVI|WMV|..." upper case, no dots
    char* extensions = nullptr;
    char* name = nullptr;
};
static_assert(offsetof(ImportPlugInInfo, moduleId) == 4);
static_assert(offsetof(ImportPlugInInfo, capabilities) == 20);
static_assert(offsetof(ImportPlugInInfo, excludedExtensions) == 24);
static_assert(sizeof(ImportPlugInInfo) == 48);

/// Clears `info`, sets its size and copies each non-null text into task
/// memory (a failed copy leaves its pointer null).
void FillPlugInInfo(ImportPlugInInfo& info, const win::GUID& moduleId, uint32_t capabilities,
                    const char* excluded, const char* extensions, const char* name);
/// Frees the three strings with the task allocator and nulls them.
void FreePlugInInfoStrings(ImportPlugInInfo& info);

/// What GetInfo reports: the 112-byte layout of ExportVideoInfo. Readers
/// write only the fields named here (and `reserved40`, which they clear).
struct VideoStreamInfo {
    int32_t reserved0 = 0;
    uint32_t sourceKind = 0;
    uint32_t sourceFlags = 0;
    win::RECT frameRect;
    int32_t reserved28 = 0;
    double framesPerSecond = 0.0;
    int32_t reserved40 = 0;
    uint8_t reserved44[68] = {};
};
static_assert(sizeof(VideoStreamInfo) == sizeof(ExportVideoInfo));
static_assert(offsetof(VideoStreamInfo, sourceKind) == offsetof(ExportVideoInfo, outputKind));
static_assert(offsetof(VideoStreamInfo, frameRect) == offsetof(ExportVideoInfo, frameRect));
static_assert(offsetof(VideoStreamInfo, framesPerSecond) == offsetof(ExportVideoInfo, framesPerSecond));
static_assert(offsetof(VideoStreamInfo, reserved40) == offsetof(ExportVideoInfo, frameMode));

/// The reader interface. Slot order is part of the interface.
class IOVVideoStream : public win::IUnknown {
public:
    /// 0 = this reader reads the file; 1 or a failure = it does not;
    /// kProbeDvMaterial = DV in AVI. Both outputs receive 0 first.
    virtual win::HRESULT Probe(const char* fileName, win::DWORD* output, win::DWORD* fileTypeId) = 0;
    virtual win::HRESULT Open(const char* fileName, win::GUID outputFormat, win::DWORD flags) = 0;
    /// Always S_OK; closing a closed reader does nothing.
    virtual win::HRESULT Close() = 0;
    virtual win::HRESULT GetInfo(VideoStreamInfo* info) = 0;
    virtual win::HRESULT Start(win::DWORD reserved, win::DWORD startTimeMs, win::DWORD reserved2) = 0;
    virtual win::HRESULT Stop() = 0;
    /// `*frame` receives a picture the reader owns, valid until the next
    /// GetFrame, Stop or Close.
    virtual win::HRESULT GetFrame(win::DWORD timeFormat, int64_t* time, int64_t* duration, PackedDIB** frame,
                                  win::DWORD reserved, win::DWORD flags) = 0;
    virtual win::HRESULT ExtractAudio(const char* waveName, win::DWORD reserved, WorkSimpleCallback* progress,
                                      win::DWORD reserved2) = 0;
    /// `which` 1 start, 2 end (just after the last frame); others leave the
    /// result and answer S_OK.
    virtual win::HRESULT GetTimeRange(win::DWORD which, win::DWORD timeFormat, int64_t* result) = 0;

protected:
    ~IOVVideoStream() = default;
};

/// The description interface of an import module.
class IOVVideoImportPlugIn : public win::IUnknown {
public:
    /// E_POINTER for null; otherwise fills the record, S_OK.
    virtual win::HRESULT GetPlugInInfo(ImportPlugInInfo* info) = 0;

protected:
    ~IOVVideoImportPlugIn() = default;
};

/// A module factory: a new instance with one reference, or null.
using ImportModuleFactory = IOVVideoImportPlugIn* (*)();

/// Base of the built-in readers: the reader face first, the description face
/// second, then the reference count (starting at 0; factories take the first
/// reference). The object is destroyed through its virtual destructor when
/// the count returns to 0.
class VideoStream : public IOVVideoStream, public IOVVideoImportPlugIn {
public:
    VideoStream() = default;
    VideoStream(const VideoStream&) = delete;
    VideoStream& operator=(const VideoStream&) = delete;

    /// IUnknown and IOVVideoStream give the first face, IOVVideoImportPlugIn
    /// the second, with a reference; others E_NOINTERFACE; null out E_POINTER.
    win::HRESULT QueryInterface(win::REFIID iid, void** object) override;
    win::ULONG AddRef() override;
    win::ULONG Release() override;

    IOVVideoStream* StreamFace() { return this; }
    IOVVideoImportPlugIn* PlugInFace() { return this; }

protected:
    virtual ~VideoStream() = default;
    /// Further interfaces of a derived reader (without a reference), or null.
    virtual void* FindExtraInterface(win::REFIID) { return nullptr; }

    /// The reader's state: open, and started (frames may be asked for).
    enum : uint32_t { kOpen = 1, kStarted = 2 };
    uint32_t m_state = 0;

    /// Probe's outputs receive 0 first (either may be null).
    static void ClearProbeOutputs(win::DWORD* output, win::DWORD* fileTypeId);
    /// GetPlugInInfo of a built-in reader: E_POINTER for null, else the
    /// record with the include list `extensions` and `name`, S_OK.
    static win::HRESULT AnswerPlugInInfo(ImportPlugInInfo* info, const win::GUID& moduleId, const char* extensions,
                                         const char* name);
    /// The checks before GetFrame and GetTimeRange, in their order:
    /// E_POINTER unless `pointersGiven`, OLE_E_ADVF unless the state holds
    /// every bit of `needed`, kTimeFormatNotSupported for a time format other
    /// than milliseconds; S_OK when the call may go on.
    win::HRESULT CheckTimedCall(bool pointersGiven, uint32_t needed, win::DWORD timeFormat) const;
    /// GetInfo's answer: E_POINTER for null, OLE_E_ADVF when not open, else
    /// the kind, rectangle and rate written (flags and `reserved40` cleared).
    win::HRESULT AnswerInfo(VideoStreamInfo* info, uint32_t sourceKind, const win::RECT& frameRect,
                            double framesPerSecond) const;
    /// Start and Stop of the state alone: OLE_E_ADVF when not open (Start)
    /// or not started (Stop), else the started bit set or cleared, S_OK.
    win::HRESULT EnterStarted();
    win::HRESULT LeaveStarted();

private:
    std::atomic<int32_t> m_refCount { 0 };
};

/// Makes a reader of type T, takes its first reference and hands out its
/// description face: the factory of every built-in reader module.
template <class T> IOVVideoImportPlugIn* CreateReaderModule()
{
    T* reader = new T();
    reader->AddRef();
    return reader->PlugInFace();
}

} // namespace vistrel
