#pragma once
// A crafted shared object for probing plug-in files: a 64-bit little-endian
// ET_DYN image of `bytes` bytes with `headers` section headers, all but the
// last of type SHT_DYNSYM over one symbol table that fills the rest of the
// file, the last its string table ("\0" then `name`, at most 14 characters).
// `defined` says which symbols are defined global functions named `name`:
// none, the table's last one, or every one.

#include <elf.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vistrel::testing {

enum class CraftedSymbols { None, Last, All };

inline std::vector<uint8_t> CraftedElfImage(size_t bytes, uint16_t headers, const char* name, CraftedSymbols defined)
{
    std::vector<uint8_t> image(bytes, 0);
    Elf64_Ehdr eh {};
    std::memcpy(eh.e_ident, ELFMAG, SELFMAG);
    eh.e_ident[EI_CLASS] = ELFCLASS64;
    eh.e_ident[EI_DATA] = ELFDATA2LSB;
    eh.e_ident[EI_VERSION] = EV_CURRENT;
    eh.e_type = ET_DYN;
    eh.e_machine = EM_X86_64;
    eh.e_version = EV_CURRENT;
    eh.e_ehsize = sizeof eh;
    eh.e_shoff = sizeof eh;
    eh.e_shentsize = sizeof(Elf64_Shdr);
    eh.e_shnum = headers;
    std::memcpy(image.data(), &eh, sizeof eh);
    size_t const strings = sizeof eh + size_t(headers) * sizeof(Elf64_Shdr);
    size_t const textBytes = std::strlen(name) + 2; // "\0", the name and its end
    std::memcpy(image.data() + strings + 1, name, textBytes - 1);
    size_t const table = strings + 16;
    size_t const symbols = (bytes - table) / sizeof(Elf64_Sym);
    for (uint16_t i = 0; i < headers; ++i) {
        Elf64_Shdr sh {};
        if (i + 1 < headers) {
            sh.sh_type = SHT_DYNSYM;
            sh.sh_offset = table;
            sh.sh_size = symbols * sizeof(Elf64_Sym);
            sh.sh_link = headers - 1u;
            sh.sh_entsize = sizeof(Elf64_Sym);
        } else {
            sh.sh_type = SHT_STRTAB;
            sh.sh_offset = strings;
            sh.sh_size = textBytes;
        }
        std::memcpy(image.data() + sizeof eh + size_t(i) * sizeof sh, &sh, sizeof sh);
    }
    Elf64_Sym sym {};
    sym.st_name = 1;
    sym.st_info = ELF64_ST_INFO(STB_GLOBAL, STT_FUNC);
    sym.st_shndx = 1;
    size_t const first = defined == CraftedSymbols::All ? 0 : symbols - 1;
    if (defined != CraftedSymbols::None)
        for (size_t k = first; k < symbols; ++k)
            std::memcpy(image.data() + table + k * sizeof sym, &sym, sizeof sym);
    return image;
}

} // namespace vistrel::testing
