#pragma once
// Looking into a shared library file without loading it: whether its
// dynamic symbol table exports a defined function or object of a given
// name. Loading a library runs its initialisers, so a probe that only wants
// to know what a file is reads the file instead.

#include <cstdint>
#include <span>

namespace elf {

/// What one probe read: section headers and symbol entries. A probe reads
/// each section header at most once and each symbol entry at most once, so
/// that its work grows with the file and no faster.
struct SymbolWalk {
    uint64_t sectionsRead = 0;
    uint64_t symbolsRead = 0;
};

/// True when `image` (the bytes of an ELF file, 32 or 64 bit, little or big
/// endian) is a shared object whose dynamic symbol table (.dynsym with its
/// string table; the first, as a file has one) holds a defined global or
/// weak symbol named `name`. Every offset and size is checked against the
/// image; a damaged file gives false. `walk`, when given, counts the work.
bool ExportsSymbol(std::span<const uint8_t> image, const char* name, SymbolWalk* walk = nullptr);

/// ExportsSymbol over the file at `path` (read, never loaded); false when it
/// cannot be read or is larger than 256 MiB.
bool FileExportsSymbol(const char* path, const char* name);

} // namespace elf
