/*
 * Checks how processor identification words become a ProcessorInfo, how the feature flags and the
 * image primitive class follow from it, and what the fast-path option may switch on. Made-up words
 * pass through DecodeProcessorInfo, MakeProcessorFeatures and ImagePrimitiveClass in that order,
 * so these tests do not depend on the machine. The last test identifies the real processor and, on
 * x86, compares the result with /proc/cpuinfo. It needs the shared option in
 * TheProcessorFeatures() at its start value.
 */
#include "imaging/ProcessorFeatures.h"

#include "CpuInfo.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <string>

namespace vistrel {
namespace {

// Identification words for a vendor string and a signature/feature pair.
CpuidWords Words(const char* vendor, uint32_t signature, uint32_t features)
{
    CpuidWords w;
    uint32_t parts[3] = {};
    // Copies exactly 12 bytes without a terminator, so `vendor` must have at least 12 characters.
    // "GenuineIntel" splits into "Genu", "ineI" and "ntel".
    std::memcpy(parts, vendor, 12);  // the vendor goes out as ebx, edx, ecx
    w.leaf0[0] = 1;
    w.leaf0[1] = parts[0];
    // The array is in the order eax, ebx, ecx, edx, so the second part goes to index 3 and the
    // third to index 2.
    w.leaf0[3] = parts[1];
    w.leaf0[2] = parts[2];
    w.leaf1[0] = signature;
    w.leaf1[3] = features;
    return w;
}

// Bit positions in edx of leaf 1.
constexpr uint32_t kMmx = 1u << 23, kSse = 1u << 25, kSse2 = 1u << 26;

struct IdCase {
    const char* name;
    CpuidWords words;
    int family;
    const char* familyName;
    int amdVendor;
    int amdFamily6;
    int primitiveClass;
};

void PrintTo(const IdCase& c, std::ostream* os) { *os << c.name; }

// The signature holds stepping, model and family in its three lowest hex digits: 0x0662 is family
// 6, model 6, stepping 2. The family name follows the number alone, so AMD's family 6 also reads
// "Pentium II". The class depends on the vendor as well: with MMX and SSE but no SSE2, family 15
// gets 0 from Intel, while AMD's family 6 gets 2.
const IdCase kIdCases[] = {
    { "AmdFamily6", Words("AuthenticAMD", 0x0662, kMmx | kSse), 6, "Pentium II", 1, 1, 2 },
    { "AmdFamily15", Words("AuthenticAMD", 0x0F48, kMmx | kSse | kSse2), 15, "", 1, 0, 2 },
    { "IntelFamily15WithoutSse2", Words("GenuineIntel", 0x0F12, kMmx | kSse), 15, "", 0, 0, 0 },
    { "IntelFamily15WithSse2", Words("GenuineIntel", 0x0F12, kMmx | kSse | kSse2), 15, "", 0, 0, 3 },
    { "IntelFamily6IntegerOnly", Words("GenuineIntel", 0x0634, kMmx), 6, "Pentium II", 0, 0, 1 },
    { "IntelFamily5", Words("GenuineIntel", 0x0543, kMmx), 5, "Pentium", 0, 0, 0 },
    { "OtherVendorWithNothing", Words("CyrixInstead", 0x0410, 0), 4, "x486", 0, 0, 0 },
};

class ProcessorIdTable : public ::testing::TestWithParam<IdCase> {};

TEST_P(ProcessorIdTable, DecodesFamilyVendorFlagsAndPrimitiveClass)
{
    const IdCase& c = GetParam();
    ProcessorInfo info;
    DecodeProcessorInfo(c.words, info);
    EXPECT_EQ(info.family, c.family);
    EXPECT_STREQ(info.familyName, c.familyName);
    ProcessorFeatures const f = MakeProcessorFeatures(info);
    EXPECT_EQ(f.amdVendor, c.amdVendor);
    EXPECT_EQ(f.amdFamily6, c.amdFamily6);
    // Freshly made features start with everything present switched on.
    EXPECT_EQ(f.integerSimdUsable, f.integerSimdPresent);
    EXPECT_EQ(f.sseEnabled, f.ssePresent);
    EXPECT_EQ(ImagePrimitiveClass(info, f), c.primitiveClass);
}

INSTANTIATE_TEST_SUITE_P(Processor, ProcessorIdTable, ::testing::ValuesIn(kIdCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProcessorFeatures, DecodesVendorStringAndSignatureFields)
{
    ProcessorInfo info;
    // SSE2 is set without SSE to show that neither flag is derived from the other.
    DecodeProcessorInfo(Words("GenuineIntel", 0x06A7, kSse2), info);
    EXPECT_STREQ(info.vendor, "GenuineIntel");
    EXPECT_EQ(info.stepping, 7);
    EXPECT_EQ(info.model, 0xA);
    EXPECT_EQ(info.sse2, 1);
    EXPECT_EQ(info.sse, 0);
}

TEST(ProcessorFeatures, WithoutIdentificationIsFamily4WithoutFeatures)
{
    CpuidWords words;
    words.available = false;
    ProcessorInfo info;
    DecodeProcessorInfo(words, info);
    EXPECT_EQ(info.family, 4);
    EXPECT_STREQ(info.familyName, "x486");
    ProcessorFeatures const f = MakeProcessorFeatures(info);
    EXPECT_EQ(f.ssePresent, 0);
    EXPECT_FALSE(FastPathOptionAvailable(f));
}

TEST(ProcessorFeatures, OptionCanOnlyEnableWhatIsPresent)
{
    ProcessorFeatures withSse;
    withSse.ssePresent = withSse.sseRunnable = 1;
    // Switching off first makes the later check prove a change and not just a start value.
    SetFastPathOption(withSse, false);
    EXPECT_FALSE(FastPathOptionChecked(withSse));
    SetFastPathOption(withSse, true);
    EXPECT_TRUE(FastPathOptionChecked(withSse));

    ProcessorFeatures withoutSse;
    SetFastPathOption(withoutSse, true);
    EXPECT_EQ(withoutSse.sseEnabled, 0);
}

TEST(ProcessorFeatures, ThisProcessorIsIdentifiedAsTheKernelSeesIt)
{
    ProcessorInfo info;
    IdentifyProcessor(&info);
    IdentifyProcessor(nullptr);
#if defined(__x86_64__) || defined(__i386__)
    testing::KernelCpuInfo const kernel = testing::ReadKernelCpuInfo();
    ASSERT_TRUE(kernel.read) << "no processor entry in /proc/cpuinfo";
    EXPECT_EQ(std::string(info.vendor), kernel.vendor);
    // The kernel adds the extended family to family 15.
    EXPECT_EQ(info.family, std::min(kernel.family, 15));
    EXPECT_EQ(info.integerSimd, int(kernel.flags.count("mmx")));
    EXPECT_EQ(info.sse, int(kernel.flags.count("sse")));
    EXPECT_EQ(info.sse2, int(kernel.flags.count("sse2")));
    EXPECT_EQ(TheProcessorFeatures().sse2Present, info.sse2);

    // The variant the rule gives for what the kernel reports, with the fast
    // path at its start value (permitted when the processor has SSE).
    bool const sse = kernel.flags.count("sse") != 0;
    // Worked out from the kernel's report, independently of the code under test. It stays 0 for
    // Intel families below 15 other than 6.
    int want = 0;
    if (kernel.vendor != "GenuineIntel")
        want = sse ? 2 : (kernel.flags.count("mmx") ? 1 : 0);
    else if (kernel.family >= 15)
        want = kernel.flags.count("sse2") ? 3 : 0;
    else if (kernel.family == 6)
        want = sse ? 2 : (kernel.flags.count("mmx") ? 1 : 0);
    // The expected variant holds only while the option is untouched; if another test left it
    // changed, this stops before a misleading comparison.
    ASSERT_EQ(TheProcessorFeatures().sseEnabled, uint8_t(sse));
    int const variant = ChooseImagePrimitiveVariant();
    EXPECT_EQ(variant, want);
    EXPECT_EQ(ChosenImagePrimitiveVariant(), variant);
#else
    EXPECT_EQ(info.family, 4);
    // Without x86 identification the result is the same family 4 as for unavailable words.
    EXPECT_EQ(ChooseImagePrimitiveVariant(), 0);
#endif
}

}  // namespace
}  // namespace vistrel
