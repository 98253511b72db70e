#pragma once
// Looking into a shared library file without loading it: whether its
// dynamic symbol table exports a defined function or object of a given
// name. Loading a library runs its initialisers, so a probe that only wants
// to know what a file is reads the file instead.

#include <cstdint>
#include <span>

namespace elf {

/// True when `image` (the bytes of an ELF file, 32 or 64 bit, little or big
/// endian) is a shared object whose dynamic symbol table (.dynsym with its
/// string table) holds a defined global or weak symbol named `name`. Every
/// offset is checked against the image; a damaged file gives false.
bool ExportsSymbol(std::span<const uint8_t> image, const char* name);

/// ExportsSymbol over the file at `path` (read, never loaded); false when it
/// cannot be read or is larger than 256 MiB.
bool FileExportsSymbol(const char* path, const char* name);

} // namespace elf
