/*
 * Signals an event when an operation reports that it has closed, and answers indexing requests
 * with an error code after checking the name.
 */
#include "media/readers/WMVIndexer.h"

#include <cstring>

namespace vistrel {

win::HRESULT CCallback::OnStatus(win::DWORD status, win::HRESULT, win::DWORD, const uint8_t*, void* context)
{
    if (status == kWmtStatusClosed && context)
        static_cast<win::Event*>(context)->Set();
    return win::S_OK;
}

void* CCallback::FindInterface(win::REFIID iid)
{
    if (iid == IID_IWMStatusCallback)
        return static_cast<IWMStatusCallback*>(this);
    return ComObject::FindInterface(iid);
}

win::HRESULT IndexFile(const char* fileName)
{
    // Looking at 2049 characters at most is enough to tell 2048 from longer.
    if (!fileName || strnlen(fileName, 2049) > 2048)
        return win::E_UNEXPECTED;
    return win::E_NOTIMPL;
}

} // namespace vistrel
