// Probing a crafted shared object whose section headers all name the same
// large dynamic symbol table: the probe reads each header and each symbol
// once, so its work grows with the file and no faster.

#include "platform/elf/DynamicSymbols.h"
#include "platform/testing/CraftedElf.h"

#include <gtest/gtest.h>

#include <elf.h>

#include <cstring>
#include <vector>

namespace {

// The crafted image with the table's last symbol a defined global function
// "xEffect" when `named`.
std::vector<uint8_t> CraftedImage(size_t bytes, uint16_t headers, bool named)
{
    return vistrel::testing::CraftedElfImage(
        bytes, headers, "xEffect", named ? vistrel::testing::CraftedSymbols::Last : vistrel::testing::CraftedSymbols::None);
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
