#pragma once
// Private profile functions over ini files, with the Windows semantics the
// program relies on: sections and keys compared without regard to case,
// blanks around keys and values trimmed, one pair of surrounding quotes
// removed from a value, the default returned for a missing key, integer
// reads that take the leading digits, lists of sections or keys when the
// section or key is null, truncation to the buffer with the returned length,
// a null value deleting a key and a null key deleting a section. Rewriting a
// file keeps its other lines, comments and order; files are written beside
// the target and renamed over it.
//
// Thread: any; calls on one file are serialised inside.

#include "platform/win/WinTypes.h"

namespace win {

/// Copies the value of `key` in `section` (or `defaultValue` when missing)
/// into `buffer` of `size` bytes, cut to size-1 bytes and zero-terminated.
/// With a null `section` the buffer receives every section name, with a null
/// `key` every key of the section, each zero-terminated, the list ended by a
/// second zero (cut to size-2 bytes when too long). Returns the number of
/// bytes copied, without the final zero.
DWORD GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                              DWORD size, const char* fileName);

/// The value of `key` as an integer: optional blanks, an optional sign and
/// the leading decimal digits (or "0x" and hex digits); `defaultValue` when
/// the key is missing, 0 when the value does not start with a number.
UINT GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* fileName);

/// Sets `key` in `section` to `value`. A null `value` deletes the key, a null
/// `key` deletes the whole section. Returns FALSE when the file could not be
/// written.
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* fileName);

/// Copies every "key=value" line of `section`, each zero-terminated, the list
/// ended by a second zero. Returns the bytes copied without the final zero.
DWORD GetPrivateProfileSection(const char* section, char* buffer, DWORD size, const char* fileName);

}  // namespace win
