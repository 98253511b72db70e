#pragma once
// Private profile functions over ini files, with the Windows semantics the
// program relies on: sections and keys compared without regard to case,
// blanks around sections, keys and values trimmed, one pair of surrounding
// quotes (" or ') removed from a value, the default returned for a missing
// key, integer reads that take the leading digits, lists of sections or keys
// when the section or key is null, truncation to the buffer with the returned
// length, a null value deleting a key and a null key deleting a section.
//
// A file name without '/' names a file in the program folder; a missing file
// reads as an empty one. Lines starting with ';' or '#' are comments. When a
// file repeats a section, the first one counts. Files are read as UTF-8, or as
// Windows-1252 when they are not valid UTF-8, and written as UTF-8.
//
// Rewriting a file keeps its other lines, comments, order and line ends; a
// changed key keeps its spelling, a new key goes after the last key of its
// section, a new section at the end of the file. Files are written beside the
// target and renamed over it, so a failed write leaves the old file.
//
// Texts are cut on UTF-8 character boundaries, so a cut value may be up to
// three bytes shorter than the buffer allows.
//
// Thread: any; all calls are serialised inside.

#include "platform/win/WinTypes.h"

namespace win {

/// Copies the value of `key` in `section` (or `defaultValue` without its
/// trailing blanks when missing; null is "") into `buffer` of `size` bytes,
/// cut to at most size-1 bytes and zero-terminated. With a null `section` the
/// buffer receives every section name, with a null `key` every key of the
/// section, each zero-terminated, the list ended by a second zero; a list too
/// long for the buffer is cut and size-2 is returned. Returns the number of
/// bytes copied, without the final zero (0 for a null buffer or size 0).
DWORD GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                              DWORD size, const char* fileName);

/// The value of `key` as an integer: an optional sign and the leading decimal
/// digits (or "0x" and hex digits), wrapping at 32 bits; `defaultValue` when
/// the key is missing or its value empty, 0 when the value does not start with
/// a number.
UINT GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* fileName);

/// Sets `key` in `section` to `value`. A null `value` deletes the key (every
/// copy of it in the section), a null `key` deletes the whole section; all
/// three null does nothing and succeeds. Returns FALSE when the file could
/// not be written (its folder missing, say) or when the entry could not be
/// read back as written: a section, key or value with a line break, an empty
/// key, a key holding '=' or starting with ';', '#' or '['. An unchanged
/// value does not touch the file.
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* fileName);

/// Copies every "key=value" entry of `section` (blanks trimmed, quotes kept),
/// each zero-terminated, the list ended by a second zero. Returns the bytes
/// copied without the final zero, size-2 when the buffer is too small.
DWORD GetPrivateProfileSection(const char* section, char* buffer, DWORD size, const char* fileName);

}  // namespace win
