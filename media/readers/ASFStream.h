#pragma once
// The ASF and Windows Media video reader of the conversion to AVI ("Internal
// DirectShow ASF Import"). It is not a registry module; the code that needs
// it creates it through CreateASFStream. Positions are media time (100 ns);
// the delivered frame's start time is written back.

#include "media/readers/DShowStream.h"

namespace vistrel {

/// {8E447379-7FAE-4266-8105-6454350A81B1}
constexpr win::GUID kAsfImportModuleId
    = { 0x8E447379, 0x7FAE, 0x4266, { 0x81, 0x05, 0x64, 0x54, 0x35, 0x0A, 0x81, 0xB1 } };

class CASFStream final : public CDShowStream {
public:
    /// 0 when the file loads as ASF; E_FAIL otherwise.
    win::HRESULT Probe(const char* fileName, win::DWORD* output, win::DWORD* fileTypeId) override;
    /// The flags are not used. Source kind 0x40, or 0x80 when the sound is
    /// G.726 (whose last 0.8 s are then left out of the time range).
    win::HRESULT Open(const char* fileName, win::GUID outputFormat, win::DWORD flags) override;
    /// Shows the progress steps, writes nothing, answers E_FAIL.
    win::HRESULT ExtractAudio(const char* waveName, win::DWORD, WorkSimpleCallback* progress, win::DWORD) override;
    win::HRESULT GetPlugInInfo(ImportPlugInInfo* info) override;
};

/// The reader's factory: a new reader with one reference, its description face.
IOVVideoImportPlugIn* CreateASFStream();

/// Begin "text" over 0..100, position 100, end: the progress flash of the
/// readers that extract no sound. Nothing without both a name and a progress.
void FlashExtractionProgress(const char* waveName, WorkSimpleCallback* progress, const char* text);

} // namespace vistrel
