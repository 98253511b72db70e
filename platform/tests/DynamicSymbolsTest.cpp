// Probing a crafted shared object whose section headers all name the same
// large dynamic symbol table: the probe reads each header and each symbol
// once, so its work grows with the file and no faster.

#include "platform/elf/DynamicSymbols.h"

#include <gtest/gtest.h>

#include <elf.h>

#include <cstring>
#include <vector>

namespace {

// A 64-bit little-endian ET_DYN image of `bytes` bytes: `headers` section
// headers, all but the last of type SHT_DYNSYM over one symbol table that
// fills the rest of the file, the last its string table ("\0xEffect\0").
// With `named`, the table's last symbol is a defined global function
// "xEffect".
std::vector<uint8_t> CraftedImage(size_t bytes, uint16_t headers, bool named)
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
    const char text[] = "\0xEffect";
    std::memcpy(image.data() + strings, text, sizeof text);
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
            sh.sh_size = sizeof text;
        }
        std::memcpy(image.data() + sizeof eh + size_t(i) * sizeof sh, &sh, sizeof sh);
    }
    if (named) {
        Elf64_Sym sym {};
        sym.st_name = 1;
        sym.st_info = ELF64_ST_INFO(STB_GLOBAL, STT_FUNC);
        sym.st_shndx = 1;
        std::memcpy(image.data() + table + (symbols - 1) * sizeof sym, &sym, sizeof sym);
    }
    return image;
}

TEST(DynamicSymbols, ACraftedFileIsProbedInWorkLinearInItsSize)
{
    // 1000 headers over one table of about 40000 symbols: a walk of every
    // table of every header would read 40 million entries.
    for (bool named : { false, true }) {
        std::vector<uint8_t> const image = CraftedImage(size_t(1) << 20, 1000, named);
        elf::SymbolWalk walk;
        EXPECT_EQ(elf::ExportsSymbol(image, "xEffect", &walk), named);
        EXPECT_LE(walk.sectionsRead, 1001u);
        EXPECT_LE(walk.symbolsRead, image.size() / sizeof(Elf64_Sym));
        EXPECT_GT(walk.symbolsRead, 40000u); // the one table was read whole
    }
}

TEST(DynamicSymbols, SizesThatDoNotFitTheFileGiveFalse)
{
    std::vector<uint8_t> image = CraftedImage(4096, 3, true);
    ASSERT_TRUE(elf::ExportsSymbol(image, "xEffect"));
    auto header = [&](int i) { return reinterpret_cast<Elf64_Shdr*>(image.data() + sizeof(Elf64_Ehdr)) + i; };
    struct Damage {
        const char* what;
        void (*apply)(Elf64_Shdr* dynsym, Elf64_Shdr* strtab);
    };
    const Damage damages[] = {
        { "table past the end", [](Elf64_Shdr* d, Elf64_Shdr*) { d->sh_size += 24; } },
        { "table offset past the end", [](Elf64_Shdr* d, Elf64_Shdr*) { d->sh_offset = ~0ull - 8; } },
        { "entry larger than the table", [](Elf64_Shdr* d, Elf64_Shdr*) { d->sh_entsize = d->sh_size + 1; } },
        { "entry size wrapping", [](Elf64_Shdr* d, Elf64_Shdr*) { d->sh_entsize = ~0ull; } },
        { "strings past the end", [](Elf64_Shdr*, Elf64_Shdr* s) { s->sh_size = 1u << 20; } },
        { "link past the headers", [](Elf64_Shdr* d, Elf64_Shdr*) { d->sh_link = 7; } },
    };
    for (const Damage& damage : damages) {
        std::vector<uint8_t> const good = image;
        damage.apply(header(0), header(2));
        elf::SymbolWalk walk;
        EXPECT_FALSE(elf::ExportsSymbol(image, "xEffect", &walk)) << damage.what;
        EXPECT_LE(walk.symbolsRead, image.size() / sizeof(Elf64_Sym)) << damage.what;
        image = good;
    }
}

} // namespace
