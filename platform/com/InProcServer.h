#pragma once
// Objects created by in-process servers: shared libraries that export
// "DllGetClassObject" and hand out a class factory for each class they serve.

#include "platform/com/Unknown.h"

namespace win {

/// The server's entry point: stores the class factory (or interface `iid`
/// of it) of class `clsid` in `*object`.
using LPFNGETCLASSOBJECT = HRESULT (*)(REFCLSID clsid, REFIID iid, void** object);

/// Creates an object of class `clsid` served by the shared library at `path`
/// (looked up as `LoadLibrary` does) and stores its interface `iid` in
/// `*object` with one reference for the caller.
/// Failures, with `*object` null: E_POINTER for a null `object`;
/// HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND) when the library does not load;
/// HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND) when it has no
/// "DllGetClassObject"; otherwise what the server returned. The reason of a
/// loader failure is in `LibraryErrorText`.
/// A library that has the entry point stays loaded until the process ends,
/// since the objects it made may outlive any caller's knowledge of them.
HRESULT CoCreateInstanceFromLibrary(const char* path, REFCLSID clsid, REFIID iid, void** object);

/// The part after the look-up: asks `getClassObject` for the class factory of
/// `clsid`, has it create the object (without an outer object) and releases
/// the factory. Failures as above.
HRESULT CoCreateInstanceFromEntry(
    LPFNGETCLASSOBJECT getClassObject, REFCLSID clsid, REFIID iid, void** object);

} // namespace win
