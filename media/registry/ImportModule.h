#pragma once
// Internal import modules: modules that only identify files. They describe
// themselves and probe; every other reader operation answers E_NOTIMPL, and
// the file is then loaded by the project code by its file type id.

#include "media/interfaces/VideoStream.h"
#include "platform/win/Mmio.h"

#include <atomic>

namespace vistrel {

/// The probes of internal modules, by the kind of test:
/// (A) opened file and name, yes or no; (B) opened file and name, a file
/// type id (0 = no); (C) opened file, a file type id; (D) name only, yes or no.
using ProbeOpenedFile = bool (*)(win::HMMIO file, const char* name);
using ProbeOpenedFileId = int32_t (*)(win::HMMIO file, const char* name);
using ProbeFileId = int32_t (*)(win::HMMIO file);
using ProbeName = bool (*)(const char* name);

struct InternalProbes {
    ProbeOpenedFile a = nullptr;
    ProbeOpenedFileId b = nullptr;
    ProbeFileId c = nullptr;
    ProbeName d = nullptr;
};

/// How an internal module describes itself.
struct InternalModuleDescription {
    const char* name = nullptr;
    win::GUID moduleId;
    const char* extensions = nullptr;
    const char* excludedExtensions = nullptr;
    uint32_t capabilities = 0;
};

class CImportModule final : public IOVVideoImportPlugIn, public IOVVideoStream {
public:
    /// The count starts at 1: the registry's reference.
    CImportModule(const InternalModuleDescription& description, const InternalProbes& probes, int32_t fileTypeId);
    CImportModule(const CImportModule&) = delete;
    CImportModule& operator=(const CImportModule&) = delete;

    win::HRESULT QueryInterface(win::REFIID iid, void** object) override;
    win::ULONG AddRef() override;
    win::ULONG Release() override;

    win::HRESULT GetPlugInInfo(ImportPlugInInfo* info) override;

    /// Probe D with the name, else the first of A, C, B on the opened file.
    /// 0 = yes with the module's id (A, D) or the probe's id (B, C) in
    /// `*fileTypeId`; 1 = no (also for a file that does not open).
    win::HRESULT Probe(const char* fileName, win::DWORD* output, win::DWORD* fileTypeId) override;
    win::HRESULT Open(const char*, win::GUID, win::DWORD) override { return win::E_NOTIMPL; }
    win::HRESULT Close() override { return win::E_NOTIMPL; }
    win::HRESULT GetInfo(VideoStreamInfo*) override { return win::E_NOTIMPL; }
    win::HRESULT Start(win::DWORD, win::DWORD, win::DWORD) override { return win::E_NOTIMPL; }
    win::HRESULT Stop() override { return win::E_NOTIMPL; }
    win::HRESULT GetFrame(win::DWORD, int64_t*, int64_t*, PackedDIB**, win::DWORD, win::DWORD) override
    {
        return win::E_NOTIMPL;
    }
    win::HRESULT ExtractAudio(const char*, win::DWORD, WorkSimpleCallback*, win::DWORD) override
    {
        return win::E_NOTIMPL;
    }
    win::HRESULT GetTimeRange(win::DWORD, win::DWORD, int64_t*) override { return win::E_NOTIMPL; }

private:
    ~CImportModule() = default;

    InternalModuleDescription m_description;
    InternalProbes m_probes;
    int32_t m_fileTypeId = 0;
    std::atomic<int32_t> m_refCount { 1 };
};

} // namespace vistrel
