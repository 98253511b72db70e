/*
 * Gives writers a counted lifetime and interface look-up, and progress callbacks the same look-up
 * over a count that never moves, so only writers are deleted here.
 */
#include "media/interfaces/ExportInterfaces.h"

namespace vistrel {

win::HRESULT VideoExport::QueryInterface(win::REFIID iid, void** object)
{
    if (!object)
        return win::E_POINTER;
    if (iid == win::IID_IUnknown || iid == IID_IOVVideoExport) {
        *object = static_cast<IOVVideoExport*>(this);
        AddRef();
        return win::S_OK;
    }
    *object = nullptr;
    return win::E_NOINTERFACE;
}

win::ULONG VideoExport::AddRef() { return win::ULONG(m_refCount.fetch_add(1, std::memory_order_relaxed) + 1); }

win::ULONG VideoExport::Release()
{
    // fetch_sub returns the value before the decrement, so a count of 1 leaves 0 and deletes. The
    // result is kept in a local because m_refCount is gone after the delete.
    int32_t const left = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete this;
    return win::ULONG(left);
}

win::HRESULT UserInterfaceCallbackBase::QueryInterface(win::REFIID iid, void** object)
{
    if (!object)
        return win::E_POINTER;
    if (iid == win::IID_IUnknown || iid == IID_IOVUserInterfaceCallback) {
        *object = static_cast<IOVUserInterfaceCallback*>(this);
        AddRef();
        return win::S_OK;
    }
    *object = nullptr;
    return win::E_NOINTERFACE;
}

} // namespace vistrel
