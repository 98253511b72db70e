/*
 * Supplies what the built-in readers share: a counted lifetime, interface look-up, the module
 * description, and the argument and state checks. The bits of m_state tie the calls together:
 * EnterStarted needs kOpen, LeaveStarted needs kStarted, and CheckTimedCall tests whichever bits
 * its caller names. Nothing here sets or clears kOpen; that is left to the derived reader.
 */
#include "media/interfaces/VideoStream.h"

#include "platform/com/TaskMem.h"

#include <cstring>

namespace vistrel {

namespace {

    char* TaskCopy(const char* text)
    {
        if (!text)
            return nullptr;
        // One byte more for the terminating zero: "AVI" takes 4 bytes.
        size_t const bytes = std::strlen(text) + 1;
        auto* copy = static_cast<char*>(win::CoTaskMemAlloc(bytes));
        if (copy)
            std::memcpy(copy, text, bytes);
        return copy;
    }

} // namespace

void FillPlugInInfo(ImportPlugInInfo& info, const win::GUID& moduleId, uint32_t capabilities,
                    const char* excluded, const char* extensions, const char* name)
{
    // Old string pointers are overwritten, not freed, so a record that still holds strings must go
    // through FreePlugInInfoStrings first.
    info = ImportPlugInInfo {};
    info.size = sizeof(ImportPlugInInfo);
    info.moduleId = moduleId;
    info.capabilities = capabilities;
    info.excludedExtensions = TaskCopy(excluded);
    info.extensions = TaskCopy(extensions);
    info.name = TaskCopy(name);
}

void FreePlugInInfoStrings(ImportPlugInInfo& info)
{
    win::CoTaskMemFree(info.excludedExtensions);
    win::CoTaskMemFree(info.extensions);
    win::CoTaskMemFree(info.name);
    // Nulled so that a second call cannot free the same blocks again.
    info.excludedExtensions = info.extensions = info.name = nullptr;
}

win::HRESULT VideoStream::QueryInterface(win::REFIID iid, void** object)
{
    if (!object)
        return win::E_POINTER;
    void* found = nullptr;
    // The object has two IUnknown bases, so IUnknown is always answered with the stream face: COM
    // callers compare these pointers to tell whether two interfaces belong to one object.
    if (iid == win::IID_IUnknown || iid == IID_IOVVideoStream)
        found = static_cast<IOVVideoStream*>(this);
    else if (iid == IID_IOVVideoImportPlugIn)
        found = static_cast<IOVVideoImportPlugIn*>(this);
    else
        found = FindExtraInterface(iid);
    *object = found;
    if (!found)
        return win::E_NOINTERFACE;
    // One reference for whichever branch matched, so FindExtraInterface must not add its own.
    AddRef();
    return win::S_OK;
}

win::ULONG VideoStream::AddRef() { return win::ULONG(m_refCount.fetch_add(1, std::memory_order_relaxed) + 1); }

win::ULONG VideoStream::Release()
{
    int32_t const left = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete this;
    return win::ULONG(left);
}

void VideoStream::ClearProbeOutputs(win::DWORD* output, win::DWORD* fileTypeId)
{
    if (output)
        *output = 0;
    if (fileTypeId)
        *fileTypeId = 0;
}

win::HRESULT VideoStream::AnswerPlugInInfo(ImportPlugInInfo* info, const win::GUID& moduleId, const char* extensions,
                                           const char* name)
{
    if (!info)
        return win::E_POINTER;
    FillPlugInInfo(*info, moduleId, kCapIncludeList, nullptr, extensions, name);
    return win::S_OK;
}

win::HRESULT VideoStream::CheckTimedCall(bool pointersGiven, uint32_t needed, win::DWORD timeFormat) const
{
    if (!pointersGiven)
        return win::E_POINTER;
    // Every needed bit must be set: with needed 3 and m_state 1 the masked value is 1, so the call
    // is refused.
    if ((m_state & needed) != needed)
        return win::OLE_E_ADVF;
    if (timeFormat != kTimeFormatMs)
        return kTimeFormatNotSupported;
    return win::S_OK;
}

win::HRESULT VideoStream::AnswerInfo(VideoStreamInfo* info, uint32_t sourceKind, const win::RECT& frameRect,
                                     double framesPerSecond) const
{
    if (!info)
        return win::E_POINTER;
    if (!(m_state & kOpen))
        return win::OLE_E_ADVF;
    info->sourceKind = sourceKind;
    info->sourceFlags = 0;
    info->frameRect = frameRect;
    info->framesPerSecond = framesPerSecond;
    info->reserved40 = 0;
    return win::S_OK;
}

win::HRESULT VideoStream::EnterStarted()
{
    if (!(m_state & kOpen))
        return win::OLE_E_ADVF;
    m_state |= kStarted;
    return win::S_OK;
}

win::HRESULT VideoStream::LeaveStarted()
{
    if (!(m_state & kStarted))
        return win::OLE_E_ADVF;
    // kOpen stays set, so EnterStarted can succeed again without another Open.
    m_state &= ~uint32_t(kStarted);
    return win::S_OK;
}

} // namespace vistrel
