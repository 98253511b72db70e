#pragma once
// The DV-in-AVI reader, registry module "Internal DV Avi Import": AVI files
// holding DV video (one interleaved stream, or a DV video stream beside an
// audio stream). Positions are frames; the delivered frame's start time is
// written back. The caller may choose the decoding resolution (open flags
// 2 half, 4 quarter, 8 eighth), ask for packed YUY2 from the decoder
// (converted here) and field mode, which shows each frame as two fields at
// twice the frame rate whatever the picture height.
//
// Opened for copying instead, the reader decodes nothing: it hands out the
// file's DV frames as stored (and, when asked for, its sound samples), for a
// writer that copies them into its own file unchanged.

#include "media/readers/DShowStream.h"
#include "media/decoding/PacketReader.h"
#include "media/readers/VideoConversion.h"

#include <memory>

namespace vistrel {

/// {D8A3603C-F8F0-467D-9CC6-EBCBFA6EF683}
constexpr win::GUID kDvAviImportModuleId
    = { 0xD8A3603C, 0xF8F0, 0x467D, { 0x9C, 0xC6, 0xEB, 0xCB, 0xFA, 0x6E, 0xF6, 0x83 } };

/// The decoder's low-resolution step for a DV resolution selector: 2 half
/// (1), 4 quarter (2), 8 DC (3), anything else full (0).
int32_t DvLowresForSelector(win::DWORD selector);

/// The rate / scale of the last of the file's first three video streams;
/// `*rate` is left alone when the file does not open as AVI.
void AviHeaderFrameRate(const char* fileName, double* rate);

/// One stored sample handed out by GetCopySample. `data` belongs to the
/// reader and stays valid until the next GetCopySample of the same index, or
/// Close.
struct CopySample {
    const uint8_t* data = nullptr;
    int32_t size = 0;
    int64_t startTime = 0; ///< 100 ns
    int64_t endTime = 0; ///< 100 ns
    uint32_t keyFrame = 0; ///< 1 for a key frame (every DV frame is one)
};

/// GetCopySample indexes.
constexpr win::DWORD kCopyVideo = 0;
constexpr win::DWORD kCopySound = 1;

class CAviDVStream final : public CDShowStream, private CVideoConversion {
public:
    /// 0 for a DV stream handler; 1 at a third stream; E_FAIL without DV.
    win::HRESULT Probe(const char* fileName, win::DWORD* output, win::DWORD* fileTypeId) override;
    win::HRESULT Open(const char* fileName, win::GUID outputFormat, win::DWORD flags) override;
    win::HRESULT Close() override;
    /// frames per second doubled in field mode; source kind 8.
    win::HRESULT GetInfo(VideoStreamInfo* info) override;
    /// Flag 8: the decoder's frame as it comes (YUY2 when opened for YUY2).
    win::HRESULT GetFrame(win::DWORD timeFormat, int64_t* time, int64_t* duration, PackedDIB** frame,
                          win::DWORD reserved, win::DWORD flags) override;
    win::HRESULT ExtractAudio(const char* waveName, win::DWORD, WorkSimpleCallback* progress, win::DWORD) override;
    win::HRESULT GetPlugInInfo(ImportPlugInInfo* info) override;
    /// Also starts a reader opened for copying.
    win::HRESULT Start(win::DWORD, win::DWORD, win::DWORD) override;
    void ReleaseGraph() override;

    /// Opens the AVI file for copying: its DV video stream is read as
    /// stored and, with `flags` nonzero, its first sound stream too. The
    /// output format is not used. E_POINTER for a null name; E_FAIL when the
    /// file is no AVI or holds no DV video (the reader stays closed). When
    /// sound was asked for and the file has none, the reader opens for the
    /// video alone and the result is E_FAIL. Source kind 8, frame time
    /// format, the frame rate of the AVI header.
    win::HRESULT OpenForCopy(const char* fileName, win::GUID outputFormat, win::DWORD flags);
    /// The next stored sample of the video (kCopyVideo) or the sound
    /// (kCopySound) in file order: S_OK with `sample` filled, S_FALSE at the
    /// end of the stream (`sample` cleared); E_POINTER for a null sample;
    /// E_FAIL for another index, a stream that was not opened for copying or
    /// a file that cannot be read further.
    win::HRESULT GetCopySample(win::DWORD index, CopySample* sample, win::DWORD reserved);

private:
    ~CAviDVStream() override;

    win::BITMAPINFOHEADER m_targetHeader {};
    int32_t m_fieldMode = 0;
    uint32_t m_openFlags = 0;
    int32_t m_convertingFromYuy2 = 0;
    win::BITMAPINFOHEADER m_sourceHeader {};
    std::unique_ptr<MediaPacketReader> m_copyReaders[2];
};

} // namespace vistrel
