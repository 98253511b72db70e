#pragma once
// The media writer interface, the progress interface that long operations
// report to, and the piece list of a smart export. These are the seams between
// separately built modules: the interfaces keep their slot order and the
// records their byte layout (checked below), and every operation answers with
// an HRESULT, never an exception.
//
// Result codes beyond the standard ones: OLE_E_ADVF when the object is not in
// the state the operation needs (not configured, no audio format, not open);
// a writer's Configure answers 1 when the user cancelled its settings dialog.

#include "imaging/PackedDIB.h"
#include "platform/com/Unknown.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace vistrel {

/// {E36E358A-8028-4B86-83C1-BF12337D57E2}
constexpr win::IID IID_IOVVideoExport
    = { 0xE36E358A, 0x8028, 0x4B86, { 0x83, 0xC1, 0xBF, 0x12, 0x33, 0x7D, 0x57, 0xE2 } };
/// {CED48C11-2DEA-406B-AB3D-3A688D76A7A9}
constexpr win::IID IID_IOVUserInterfaceCallback
    = { 0xCED48C11, 0x2DEA, 0x406B, { 0xAB, 0x3D, 0x3A, 0x68, 0x8D, 0x76, 0xA7, 0xA9 } };

/// The writers' configuration reply when the user cancelled the dialog.
constexpr win::HRESULT kConfigureCancelled = 1;
/// Time format of the export road: frame numbers and sample numbers.
constexpr win::DWORD kTimeFormatFrameOrSample = 4;

/// Frame modes of a writer's output (the "Frame type" of the export
/// settings): whole frames, or two fields per frame rendered half a frame
/// apart, one field first. A writer that reports fields writes its file
/// flagged interlaced with that field order.
constexpr int32_t kFrameModeWhole = 0; ///< "Frames": progressive
constexpr int32_t kFrameModeUpperFirst = 1; ///< "Field A": the upper field (the top row's) first
constexpr int32_t kFrameModeLowerFirst = 2; ///< "Field B": the lower field first

/// The video information a writer reports (and, under the name
/// VideoStreamInfo, a reader). 112 bytes, copied whole by callers.
struct ExportVideoInfo {
    int32_t descriptor = 0; ///< 32 for video writers; 96 for the audio writer with a compressed format
    int32_t outputKind = 0; ///< 1 AVI, 4 MPEG, 32 Windows Media, 1024 own format, 0 bitmaps and audio
    uint32_t outputFlags = 0; ///< 2 two passes, 4 no audio, 8 copier, 0x10 smart, 0x80 audio only
    win::RECT frameRect;
    int32_t reserved28 = 0;
    double framesPerSecond = 0.0;
    int32_t frameMode = 0; ///< kFrameModeWhole, kFrameModeUpperFirst or kFrameModeLowerFirst
    char description[64] = {};
    int32_t bitRate = 0; ///< audio writer: kilobits per second
};
static_assert(sizeof(ExportVideoInfo) == 112);
static_assert(offsetof(ExportVideoInfo, outputFlags) == 8);
static_assert(offsetof(ExportVideoInfo, frameRect) == 12);
static_assert(offsetof(ExportVideoInfo, framesPerSecond) == 32);
static_assert(offsetof(ExportVideoInfo, frameMode) == 40);
static_assert(offsetof(ExportVideoInfo, description) == 44);
static_assert(offsetof(ExportVideoInfo, bitRate) == 108);

/// A writer's private settings bytes. With `data` null GetFormats stores the
/// byte count it needs in `size`. Pointers are 64-bit here, so the record is
/// 16 bytes; `size` stays at offset 8.
struct ExportSettingsBlob {
    void* data = nullptr;
    int32_t size = 0;
};
static_assert(offsetof(ExportSettingsBlob, size) == 8);

/// The 18-byte audio format of the wave files, as it lies in memory.
#pragma pack(push, 2)
struct WAVEFORMATEX {
    uint16_t wFormatTag = 0;
    uint16_t nChannels = 0;
    uint32_t nSamplesPerSec = 0;
    uint32_t nAvgBytesPerSec = 0;
    uint16_t nBlockAlign = 0;
    uint16_t wBitsPerSample = 0;
    uint16_t cbSize = 0;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);

/// The media writer. Slot order is part of the interface.
class IOVVideoExport : public win::IUnknown {
public:
    /// 0 configured; 1 cancelled; E_FAIL refused (also once complete).
    virtual win::HRESULT Configure(void* context, int32_t contextSize, int32_t silent, int32_t writerFlags,
                                   ExportSettingsBlob* settings) = 0;
    /// `reserved` must be 0. E_FAIL once the writer is complete.
    virtual win::HRESULT SetAudioFormat(const WAVEFORMATEX* format, int32_t reserved) = 0;
    /// Video part once configured, audio part (20 bytes) once the audio
    /// format is set, else OLE_E_ADVF; E_FAIL with both pointers null.
    virtual win::HRESULT GetFormats(ExportVideoInfo* info, void* audioFormat, ExportSettingsBlob* settings) = 0;
    virtual win::HRESULT Open(const char* fileName, const win::BITMAPINFOHEADER* frameFormat,
                              int64_t samplesPerFrame, const WAVEFORMATEX* audioFormat, int32_t pass) = 0;
    virtual win::HRESULT Close() = 0;
    virtual win::HRESULT WriteVideoFrame(int32_t timeFormat, int64_t frameTime, const PackedDIB* frame,
                                         int32_t* bytesWritten) = 0;
    virtual win::HRESULT WriteAudio(int32_t timeFormat, int64_t samplePosition, const int16_t* samples,
                                    int32_t sampleCount, int32_t* bytesWritten) = 0;
    /// Not used by the system: E_NOTIMPL or 0, no effect.
    virtual win::HRESULT Reserved10(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) = 0;
    virtual win::HRESULT ShowResult() = 0;

protected:
    ~IOVVideoExport() = default;
};

/// Base of every writer: the reference count (1 after construction) and the
/// interface look-up. Slots 3 to 11 and the destructor come from the writer.
class VideoExport : public IOVVideoExport {
public:
    VideoExport() = default;
    VideoExport(const VideoExport&) = delete;
    VideoExport& operator=(const VideoExport&) = delete;

    /// IUnknown and IOVVideoExport: the object with a reference, S_OK; any
    /// other identifier E_NOINTERFACE (out set to null, count unchanged);
    /// a null out pointer E_POINTER.
    win::HRESULT QueryInterface(win::REFIID iid, void** object) override;
    win::ULONG AddRef() override;
    /// Deletes the object when the count reaches 0.
    win::ULONG Release() override;

protected:
    virtual ~VideoExport() = default;

private:
    std::atomic<int32_t> m_refCount { 1 };
};

/// Progress, status text, messages and cancellation of a long operation.
/// Implementations are long-lived: AddRef answers 2 and Release 1 without
/// counting.
class IOVUserInterfaceCallback : public win::IUnknown {
public:
    /// E_POINTER for a null text.
    virtual win::HRESULT SetStatusText(const char* text, int32_t reserved) = 0;
    virtual win::HRESULT BeginProgress(const char* text, int32_t start, int32_t end) = 0;
    virtual win::HRESULT SetProgress(int32_t position) = 0;
    virtual win::HRESULT EndProgress() = 0;
    /// Not used by the system; answers 0.
    virtual win::HRESULT Reserved7() = 0;
    /// 0 = go on; any other value = the user asked to stop.
    virtual win::HRESULT IsCancelled() = 0;
    virtual win::HRESULT ShowMessage(const char* text, int32_t reserved) = 0;
    /// Not used by the system; answers E_NOTIMPL.
    virtual win::HRESULT Reserved10(int32_t, int32_t, int32_t) = 0;

protected:
    ~IOVUserInterfaceCallback() = default;
};

/// The uncounted IUnknown part of a progress callback, for implementations
/// to derive from: QueryInterface answers IUnknown and the callback.
class UserInterfaceCallbackBase : public IOVUserInterfaceCallback {
public:
    win::HRESULT QueryInterface(win::REFIID iid, void** object) override;
    win::ULONG AddRef() override { return 2; }
    win::ULONG Release() override { return 1; }
    win::HRESULT Reserved7() override { return win::S_OK; }
    win::HRESULT Reserved10(int32_t, int32_t, int32_t) override { return win::E_NOTIMPL; }

protected:
    ~UserInterfaceCallbackBase() = default;
};

/// One piece of a smart export. 304 bytes.
struct ExportListItem {
    uint8_t reserved0[8] = {};
    char fileName[260] = {};
    int32_t sourceStream = 0; ///< nonzero: a stretch of an imported source file
    double start = 0.0;
    double end = 0.0;
    int32_t timeFormat = 0; ///< 2: milliseconds
    int32_t isSourcePiece = 0;
    uint8_t validFields = 0; ///< 2 file name valid; 8 times valid
    uint8_t reserved297[7] = {};
};
static_assert(sizeof(ExportListItem) == 304);
static_assert(offsetof(ExportListItem, fileName) == 8);
static_assert(offsetof(ExportListItem, sourceStream) == 268);
static_assert(offsetof(ExportListItem, start) == 272);
static_assert(offsetof(ExportListItem, timeFormat) == 288);
static_assert(offsetof(ExportListItem, validFields) == 296);

/// The pieces a writer or the smart renderer produced. Kind 0: the audio
/// file (one entry); kind 1: the video pieces in playing order. Other kinds
/// E_FAIL; a null out pointer E_POINTER. Deleted through its destructor.
class VideoExportList {
public:
    virtual win::HRESULT GetListCount(int32_t kind, int32_t* count) = 0;
    virtual win::HRESULT GetListItem(int32_t kind, int32_t index, ExportListItem* item) = 0;
    virtual ~VideoExportList() = default;
};

/// Progress of a reader's audio extraction (not a COM interface).
class WorkSimpleCallback {
public:
    virtual win::HRESULT Begin(const char* text, int64_t minimum, int64_t maximum, int32_t reserved) = 0;
    /// E_FAIL when the user cancelled.
    virtual win::HRESULT Position(int64_t position) = 0;
    virtual win::HRESULT End() = 0;

protected:
    ~WorkSimpleCallback() = default;
};

} // namespace vistrel
