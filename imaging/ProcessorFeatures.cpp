#include "imaging/ProcessorFeatures.h"

#include <atomic>
#include <cstring>
#include <strings.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define VISTREL_HAVE_CPUID 1
#endif

namespace vistrel {

void DecodeProcessorInfo(const CpuidWords& words, ProcessorInfo& info)
{
    info = ProcessorInfo {};
    if (!words.available) {
        // A processor without identification is taken as a 486 without features.
        info.family = 4;
    } else {
        uint32_t const signature = words.leaf1[0];
        uint32_t const features = words.leaf1[3];
        info.stepping = int32_t(signature & 0xF);
        info.model = int32_t((signature >> 4) & 0xF);
        info.family = int32_t((signature >> 8) & 0xF);
        info.integerSimd = (features >> 23) & 1;
        info.sse = (features >> 25) & 1;
        info.sse2 = (features >> 26) & 1;
        info.signature = signature;
        info.features = features;
        // The vendor string lies in ebx, edx, ecx, in this order.
        uint32_t const parts[3] = { words.leaf0[1], words.leaf0[3], words.leaf0[2] };
        for (int i = 0; i < 3; ++i)
            for (int b = 0; b < 4; ++b)
                info.vendor[4 * i + b] = char((parts[i] >> (8 * b)) & 0xFF);
        info.vendor[12] = '\0';
    }
    static const char* const kFamilyNames[] = { "x386", "x486", "Pentium", "Pentium II" };
    if (info.family >= 3 && info.family <= 6)
        std::strcpy(info.familyName, kFamilyNames[info.family - 3]);
}

void IdentifyProcessor(ProcessorInfo* info)
{
    if (!info)
        return;
    CpuidWords words;
#ifdef VISTREL_HAVE_CPUID
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(0, &a, &b, &c, &d)) {
        words.leaf0[0] = a, words.leaf0[1] = b, words.leaf0[2] = c, words.leaf0[3] = d;
        if (a >= 1 && __get_cpuid(1, &a, &b, &c, &d))
            words.leaf1[0] = a, words.leaf1[1] = b, words.leaf1[2] = c, words.leaf1[3] = d;
    } else {
        words.available = false;
    }
#else
    words.available = false;
#endif
    DecodeProcessorInfo(words, *info);
}

ProcessorFeatures MakeProcessorFeatures(const ProcessorInfo& info)
{
    ProcessorFeatures f;
    f.integerSimdPresent = uint8_t(info.integerSimd != 0);
    f.ssePresent = uint8_t(info.sse != 0);
    f.sse2Present = info.sse2 != 0;
    f.integerSimdUsable = f.integerSimdPresent;
    f.sseEnabled = f.ssePresent;
    // A 64-bit system always saves the vector registers across task switches,
    // so the probe instruction that could fault on old systems cannot fault
    // here: SSE present means SSE runnable.
    f.sseRunnable = f.ssePresent;
    f.amdVendor = strcasecmp(info.vendor, "AuthenticAMD") == 0;
    f.amdFamily6 = f.amdVendor && info.family == 6;
    return f;
}

namespace {

ProcessorFeatures BuildProcessorFeatures()
{
    ProcessorInfo info;
    IdentifyProcessor(&info);
    return MakeProcessorFeatures(info);
}

// Built during static initialisation so that the record is complete before
// the application object starts; TheProcessorFeatures() also builds it on
// first use from another static initialiser.
ProcessorFeatures& FeaturesInstance()
{
    static ProcessorFeatures s_features = BuildProcessorFeatures();
    return s_features;
}
[[maybe_unused]] ProcessorFeatures& s_featuresAtStart = FeaturesInstance();

constexpr int kNoVariant = 4;
std::atomic<int> s_chosenVariant { kNoVariant };

}  // namespace

ProcessorFeatures& TheProcessorFeatures()
{
    return FeaturesInstance();
}

int IsFastPathEnabled()
{
    ProcessorFeatures const& f = TheProcessorFeatures();
    return f.sseEnabled && f.sseRunnable ? 1 : 0;
}

int HasIntegerSimd()
{
    return TheProcessorFeatures().integerSimdUsable ? 1 : 0;
}

bool Sse2KernelsAllowed()
{
    return IsFastPathEnabled() && TheProcessorFeatures().sse2Present;
}

bool FastPathOptionAvailable(const ProcessorFeatures& f)
{
    return f.ssePresent && f.sseRunnable;
}

bool FastPathOptionChecked(const ProcessorFeatures& f)
{
    return f.sseEnabled && f.sseRunnable;
}

void SetFastPathOption(ProcessorFeatures& f, bool checked)
{
    f.sseEnabled = uint8_t(checked && f.ssePresent);
}

int ImagePrimitiveClass(const ProcessorInfo& info, const ProcessorFeatures& f)
{
    if (std::strcmp(info.vendor, "GenuineIntel") != 0) {
        // Other vendors (and processors without identification) are classed
        // by what they can run, not by family.
        if (f.sseEnabled && f.sseRunnable)
            return 2;
        return f.integerSimdUsable ? 1 : 0;
    }
    if (info.family == 15)
        return info.sse2 ? 3 : 0;
    if (info.family == 6)
        return info.sse ? 2 : (info.integerSimd ? 1 : 0);
    return 0;
}

int ChooseImagePrimitiveVariant()
{
    // The variants to try per class, best first, ended by 4. The original
    // binding walked a table of primitive slots and took the first variant
    // that filled every slot. Our primitives exist for every variant (the
    // plain form serves 0 and 1, the SSE2 form 2 and 3), so the first variant
    // of the row always binds and no failure is possible.
    static const int kRows[4][5] = {
        { 0, 4 },
        { 1, 0, 4 },
        { 2, 1, 0, 4 },
        { 3, 2, 1, 0, 4 },
    };
    ProcessorInfo info;
    IdentifyProcessor(&info);
    int const processorClass = ImagePrimitiveClass(info, TheProcessorFeatures());
    int const variant = kRows[processorClass][0];
    s_chosenVariant.store(variant);
    return variant;
}

int ChosenImagePrimitiveVariant()
{
    return s_chosenVariant.load();
}

bool ImagePrimitivesUseSse2()
{
    int const variant = s_chosenVariant.load();
    return (variant == 2 || variant == 3) && TheProcessorFeatures().sse2Present;
}

}  // namespace vistrel
