/*
 * Tells whether an ELF shared object defines a given dynamic symbol by parsing its bytes, without
 * loading it. FileExportsSymbol reads the file into memory for ExportsSymbol, which goes from the
 * ELF header to the section headers, then to the dynamic symbol table and its linked string table.
 * Offsets and sizes come from the file, so ranges are checked with Reader::Has before Reader::Get,
 * which checks nothing itself, reads from them.
 */
#include "platform/elf/DynamicSymbols.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <vector>

namespace elf {

namespace {

    struct Reader {
        std::span<const uint8_t> image;
        bool big = false;

        bool Has(uint64_t offset, uint64_t size) const
        {
            // Subtracting avoids the wrap-round that offset + size could have: in a 100-byte
            // image, offset 96 with size 8 fails because 8 > 4.
            return offset <= image.size() && size <= image.size() - offset;
        }
        uint64_t Get(uint64_t offset, int bytes) const
        {
            uint64_t v = 0;
            for (int i = 0; i < bytes; ++i) {
                // Takes the most significant byte first: little-endian bytes 34 12 give 0x12, then
                // 0x1234.
                uint64_t const b = image[size_t(offset) + size_t(big ? i : bytes - 1 - i)];
                v = (v << 8) | b;
            }
            return v;
        }
    };

} // namespace

bool ExportsSymbol(std::span<const uint8_t> image, const char* name, SymbolWalk* walk)
{
    SymbolWalk counted;
    SymbolWalk& work = walk ? *walk : counted;
    // Reset before any check, so an early return leaves zero counts rather than those of a
    // previous call.
    work = SymbolWalk {};
    if (!name || image.size() < EI_NIDENT || std::memcmp(image.data(), ELFMAG, SELFMAG) != 0)
        return false;
    Reader r { image, image[EI_DATA] == ELFDATA2MSB };
    if (image[EI_DATA] != ELFDATA2LSB && image[EI_DATA] != ELFDATA2MSB)
        return false;
    bool const is64 = image[EI_CLASS] == ELFCLASS64;
    if (!is64 && image[EI_CLASS] != ELFCLASS32)
        return false;
    int const a = is64 ? 8 : 4;
    uint64_t const headerSize = is64 ? sizeof(Elf64_Ehdr) : sizeof(Elf32_Ehdr);
    if (!r.Has(0, headerSize) || r.Get(16, 2) != ET_DYN)
        return false;
    // Section headers: offset, entry size, count.
    uint64_t const shoff = r.Get(is64 ? 40 : 32, a);
    uint64_t const shentsize = r.Get(is64 ? 58 : 46, 2);
    uint64_t const shnum = r.Get(is64 ? 60 : 48, 2);
    uint64_t const minEntry = is64 ? sizeof(Elf64_Shdr) : sizeof(Elf32_Shdr);
    // Both factors are 16-bit fields, so their product cannot overflow.
    if (shentsize < minEntry || shnum == 0 || !r.Has(shoff, shentsize * shnum))
        return false;
    // A file has one dynamic symbol table: the first section of that type
    // is the one read, so that the walk reads each section header once and
    // each symbol at most once however many headers a file holds.
    uint64_t dynsym = shnum;
    for (uint64_t i = 0; i < shnum && dynsym == shnum; ++i) {
        ++work.sectionsRead;
        if (r.Get(shoff + i * shentsize + 4, 4) == SHT_DYNSYM)
            dynsym = i;
    }
    if (dynsym == shnum)
        return false;
    uint64_t const sh = shoff + dynsym * shentsize;
    uint64_t const offset = r.Get(sh + (is64 ? 24 : 16), a);
    uint64_t const size = r.Get(sh + (is64 ? 32 : 20), a);
    // For a symbol table, this field is the index of the section holding its names.
    uint64_t const link = r.Get(sh + (is64 ? 40 : 24), 4);
    uint64_t const entsize = r.Get(sh + (is64 ? 56 : 36), a);
    uint64_t const minSym = is64 ? sizeof(Elf64_Sym) : sizeof(Elf32_Sym);
    // The minimum entry size also keeps the division for the symbol count from dividing by zero.
    if (entsize < minSym || entsize > size || link >= shnum || !r.Has(offset, size))
        return false;
    uint64_t const str = shoff + link * shentsize;
    ++work.sectionsRead;
    if (r.Get(str + 4, 4) != SHT_STRTAB)
        return false;
    uint64_t const strOffset = r.Get(str + (is64 ? 24 : 16), a);
    uint64_t const strSize = r.Get(str + (is64 ? 32 : 20), a);
    if (!r.Has(strOffset, strSize))
        return false;
    size_t const nameLength = std::strlen(name);
    uint64_t const count = size / entsize;
    for (uint64_t k = 0; k < count; ++k) {
        uint64_t const s = offset + k * entsize;
        ++work.symbolsRead;
        uint64_t const nameOffset = r.Get(s, 4);
        unsigned const info = unsigned(r.Get(s + (is64 ? 4 : 12), 1));
        uint64_t const shndx = r.Get(s + (is64 ? 6 : 14), 2);
        unsigned const bind = info >> 4, type = info & 0xf;
        // An undefined entry is an import, and a local one is not visible to other modules.
        if (shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK))
            continue;
        if (type != STT_FUNC && type != STT_OBJECT && type != STT_NOTYPE)
            continue;
        // The name needs room for its closing zero too: 4 bytes left hold a three-letter name, not
        // a four-letter one.
        if (nameOffset >= strSize || strSize - nameOffset < nameLength + 1)
            continue;
        const uint8_t* text = image.data() + strOffset + nameOffset;
        // Checking the zero keeps "open" from matching "open64".
        if (std::memcmp(text, name, nameLength) == 0 && text[nameLength] == 0)
            return true;
    }
    return false;
}

bool FileExportsSymbol(const char* path, const char* name)
{
    if (!path)
        return false;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    std::streamoff const size = in.tellg();
    // Refuses empty files, a failed tellg (-1) and anything above 256 MiB before allocating.
    if (size <= 0 || size > (std::streamoff(256) << 20))
        return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size))
        return false;
    return ExportsSymbol(bytes, name);
}

} // namespace elf
