#pragma once
// The DV-in-AVI reader, registry module "Internal DV Avi Import": AVI files
// holding DV video (one interleaved stream, or a DV video stream beside an
// audio stream). Positions are frames; the delivered frame's start time is
// written back. The caller may choose the decoding resolution (open flags
// 2 half, 4 quarter, 8 eighth), ask for packed YUY2 from the decoder
// (converted here) and field mode, which shows each frame as two fields at
// twice the frame rate whatever the picture height.

#include "media/readers/DShowStream.h"
#include "media/readers/VideoConversion.h"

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
    void ReleaseGraph() override;

private:
    ~CAviDVStream() override;

    win::BITMAPINFOHEADER m_targetHeader {};
    int32_t m_fieldMode = 0;
    uint32_t m_openFlags = 0;
    int32_t m_convertingFromYuy2 = 0;
    win::BITMAPINFOHEADER m_sourceHeader {};
};

} // namespace vistrel
