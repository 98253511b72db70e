#include "platform/com/InProcServer.h"

#include "platform/win/Library.h"

namespace win {

HRESULT CoCreateInstanceFromEntry(
    LPFNGETCLASSOBJECT getClassObject, REFCLSID clsid, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!getClassObject)
        return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
    void* factoryPointer = nullptr;
    HRESULT hr = getClassObject(clsid, IID_IClassFactory, &factoryPointer);
    if (FAILED(hr))
        return hr;
    if (!factoryPointer)
        return E_UNEXPECTED;
    auto* factory = static_cast<IClassFactory*>(factoryPointer);
    hr = factory->CreateInstance(nullptr, iid, object);
    factory->Release();
    if (FAILED(hr))
        *object = nullptr;
    return hr;
}

HRESULT CoCreateInstanceFromLibrary(const char* path, REFCLSID clsid, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    HMODULE const module = LoadLibrary(path);
    if (!module)
        return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    auto const entry = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(module, "DllGetClassObject"));
    if (!entry) {
        FreeLibrary(module);
        return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
    }
    // The module is not freed from here on: the factory's code, and that of
    // any object it made, lives in it. Loading it again only raises the
    // loader's count on the same handle.
    return CoCreateInstanceFromEntry(entry, clsid, iid, object);
}

} // namespace win
