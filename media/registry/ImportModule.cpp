/*
 * Implements a reference-counted module that recognises files but does not read them.
 * QueryInterface hands out its two interfaces, GetPlugInInfo reports the stored description, and
 * Probe runs the one test its table row supplies and turns the outcome into a result code and a
 * file type id.
 */
#include "media/registry/ImportModule.h"

#include "engine/core/FileIO.h"

namespace vistrel {

CImportModule::CImportModule(const InternalModuleDescription& description, const InternalProbes& probes,
                             int32_t fileTypeId)
    : m_description(description)
    , m_probes(probes)
    , m_fileTypeId(fileTypeId)
{
}

win::HRESULT CImportModule::QueryInterface(win::REFIID iid, void** object)
{
    if (!object)
        return win::E_POINTER;
    void* found = nullptr;
    // Both bases derive from IUnknown, so one of them is fixed as the answer; COM identity
    // requires the same IUnknown pointer every time.
    if (iid == win::IID_IUnknown || iid == IID_IOVVideoImportPlugIn)
        found = static_cast<IOVVideoImportPlugIn*>(this);
    else if (iid == IID_IOVVideoStream)
        found = static_cast<IOVVideoStream*>(this);
    *object = found;
    if (!found)
        return win::E_NOINTERFACE;
    AddRef();
    return win::S_OK;
}

win::ULONG CImportModule::AddRef() { return win::ULONG(m_refCount.fetch_add(1, std::memory_order_relaxed) + 1); }

win::ULONG CImportModule::Release()
{
    // The count is kept in a local because the member no longer exists after the delete.
    int32_t const left = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete this;
    return win::ULONG(left);
}

win::HRESULT CImportModule::GetPlugInInfo(ImportPlugInInfo* info)
{
    if (!info)
        return win::E_POINTER;
    FillPlugInInfo(*info, m_description.moduleId, m_description.capabilities, m_description.excludedExtensions,
                   m_description.extensions, m_description.name);
    return win::S_OK;
}

win::HRESULT CImportModule::Probe(const char* fileName, win::DWORD* output, win::DWORD* fileTypeId)
{
    if (output)
        *output = 0;
    if (!fileName)
        return kProbeNo;
    auto answerId = [&](int32_t id) {
        if (fileTypeId)
            *fileTypeId = win::DWORD(id);
    };
    // A name probe comes first so that the file is not opened at all.
    if (m_probes.d) {
        if (!m_probes.d(fileName))
            return kProbeNo;
        answerId(m_fileTypeId);
        return win::S_OK;
    }
    if (!m_probes.a && !m_probes.b && !m_probes.c)
        return kProbeNo;
    win::HMMIO file = MioOpenCopy(fileName, win::MMIO_READ, false);
    if (!file)
        return kProbeNo;
    win::HRESULT result = kProbeNo;
    if (m_probes.a) {
        if (m_probes.a(file, fileName)) {
            answerId(m_fileTypeId);
            result = win::S_OK;
        }
    } else {
        // These probes return the id itself, and it is stored even when it is 0, meaning no. From
        // here on every path must reach MioClose.
        int32_t const id = m_probes.c ? m_probes.c(file) : m_probes.b(file, fileName);
        answerId(id);
        result = id != 0 ? win::S_OK : kProbeNo;
    }
    MioClose(file);
    return result;
}

} // namespace vistrel
