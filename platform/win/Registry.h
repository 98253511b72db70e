#pragma once
// The registry as a store in the program folder ("registry.dat"), with the
// calls and results of the Windows registry functions the program uses: keys
// below the predefined roots, string and 32-bit values, deletion and
// enumeration. Key and value names are compared without regard to case.
// The store is read afresh by every call and every change is written to it at
// once (beside it, then renamed), so a hand edit or another program folder is
// seen at the next call. A store with a line that does not parse is read as
// far as it parses and never written over: changes then fail with
// ERROR_CANTWRITE. Only REG_SZ and REG_DWORD values are stored.
//
// Thread: any; the store is locked inside.

#include "platform/win/WinTypes.h"

namespace win {

struct RegistryKey;
using HKEY = RegistryKey*;

/// The predefined roots.
extern const HKEY HKEY_CLASSES_ROOT;
extern const HKEY HKEY_CURRENT_USER;
extern const HKEY HKEY_LOCAL_MACHINE;

using LSTATUS = LONG;
constexpr LSTATUS ERROR_SUCCESS = 0;
constexpr LSTATUS ERROR_FILE_NOT_FOUND = 2;
constexpr LSTATUS ERROR_ACCESS_DENIED = 5;
constexpr LSTATUS ERROR_INVALID_HANDLE = 6;
constexpr LSTATUS ERROR_INVALID_PARAMETER = 87;
constexpr LSTATUS ERROR_MORE_DATA = 234;
constexpr LSTATUS ERROR_NO_MORE_ITEMS = 259;
constexpr LSTATUS ERROR_CANTWRITE = 1013;
constexpr LSTATUS ERROR_KEY_DELETED = 1018;  ///< the key of an open handle has been deleted

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

/// Opens an existing key `subKey` (backslash-separated; empty parts are
/// skipped, a null or empty `subKey` opens `root` again) below `root`, which
/// is a predefined root or an open key. `*result` is null on failure:
/// ERROR_FILE_NOT_FOUND for a missing key, ERROR_INVALID_HANDLE for a closed
/// or unknown `root`. Every handle opened must be closed with RegCloseKey.
LSTATUS RegOpenKeyEx(HKEY root, const char* subKey, HKEY* result);
/// Opens `subKey`, creating it and the keys above it when missing.
LSTATUS RegCreateKeyEx(HKEY root, const char* subKey, HKEY* result);
/// Releases an open key; closing a predefined root does nothing.
LSTATUS RegCloseKey(HKEY key);

/// Reads a value (null or empty `name`: the key's default value). `type`
/// receives REG_SZ or REG_DWORD when given; with a null `data` only the size
/// is returned in `*size`. A string is returned zero-terminated and its size
/// counts the zero. ERROR_MORE_DATA when `*size` is too small (then `*size`
/// holds the size needed).
LSTATUS RegQueryValueEx(HKEY key, const char* name, DWORD* type, BYTE* data, DWORD* size);
/// Writes a REG_SZ value (`data` zero-terminated within `size`, which counts
/// the zero) or a REG_DWORD value (`size` 4); ERROR_INVALID_PARAMETER for
/// another type or size. Values keep the order they were first written in.
LSTATUS RegSetValueEx(HKEY key, const char* name, DWORD type, const BYTE* data, DWORD size);
LSTATUS RegDeleteValue(HKEY key, const char* name);
/// Deletes `subKey` below `key` with everything under it (ERROR_ACCESS_DENIED
/// for an empty `subKey`). Handles open on deleted keys then answer
/// ERROR_KEY_DELETED.
LSTATUS RegDeleteKey(HKEY key, const char* subKey);

/// The name of the `index`-th sub-key (in the order they were created);
/// ERROR_NO_MORE_ITEMS past the last. `*size` is the buffer size in bytes on
/// entry and the length of the name (without its zero) on return; when the
/// name does not fit, ERROR_MORE_DATA and `*size` holds the buffer size
/// needed (with the zero).
LSTATUS RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* size);
/// The name (and type) of the `index`-th value of `key`, the default value's
/// name being empty; `*size` as for RegEnumKeyEx.
LSTATUS RegEnumValue(HKEY key, DWORD index, char* name, DWORD* size, DWORD* type);

}  // namespace win
