#pragma once
// What the processor can do, identified once at start-up, and the user's
// permission for the fast (streaming and vector) pixel paths. Every pixel
// routine with a vector variant asks this record before it takes that variant.

#include <cstdint>

namespace vistrel {

/// The identification of the processor, as IdentifyProcessor fills it.
struct ProcessorInfo {
    int32_t stepping = 0;     ///< signature bits 0-3
    int32_t model = 0;        ///< signature bits 4-7
    int32_t family = 0;       ///< signature bits 8-11
    int32_t integerSimd = 0;  ///< feature bit 23
    int32_t sse = 0;          ///< feature bit 25
    int32_t sse2 = 0;         ///< feature bit 26
    uint32_t signature = 0;   ///< leaf 1, first result register
    uint32_t features = 0;    ///< leaf 1, fourth result register
    char vendor[16] = {};     ///< 12 characters from leaf 0, zero-terminated
    char familyName[16] = {}; ///< "x386", "x486", "Pentium", "Pentium II" or empty
};

/// The process-wide record of processor capabilities.
struct ProcessorFeatures {
    uint8_t integerSimdUsable = 0;  ///< copy of integerSimdPresent
    uint8_t integerSimdPresent = 0;
    uint8_t sseEnabled = 0;         ///< the user's permission; starts equal to ssePresent
    uint8_t ssePresent = 0;
    uint8_t sseRunnable = 0;        ///< the system saves the vector state
    int32_t sse2Present = 0;
    int32_t amdVendor = 0;          ///< vendor "AuthenticAMD", without regard to case
    int32_t amdFamily6 = 0;         ///< amdVendor and family 6
};

/// The raw words of identification leaves 0 and 1 (eax, ebx, ecx, edx each).
struct CpuidWords {
    uint32_t leaf0[4] = {};
    uint32_t leaf1[4] = {};
    bool available = true;  ///< false where the processor has no identification
};

/// Decodes identification words into `info` (cleared first): fields from the
/// signature and feature words, the vendor string, the family name for
/// families 3 to 6. Without identification the family is 4 and nothing else
/// is set. Pure; used by IdentifyProcessor and by tests.
void DecodeProcessorInfo(const CpuidWords& words, ProcessorInfo& info);

/// Runs the identification instruction and fills `info`; a null `info` does
/// nothing. Off x86 there is no identification: family 4 without features.
void IdentifyProcessor(ProcessorInfo* info);

/// Builds the record from an identification: present flags from `info`,
/// integerSimdUsable = integerSimdPresent, sseEnabled = ssePresent,
/// sseRunnable = ssePresent (on x86-64 the system always saves the vector
/// state, so an SSE instruction cannot fault), amdVendor and amdFamily6 from
/// the vendor and family.
ProcessorFeatures MakeProcessorFeatures(const ProcessorInfo& info);

/// The process-wide record, built from this processor before main runs.
/// Only sseEnabled changes afterwards, on the user-interface thread; every
/// thread reads it without a lock.
ProcessorFeatures& TheProcessorFeatures();

/// 1 when sseEnabled and sseRunnable, else 0.
int IsFastPathEnabled();
/// 1 when integerSimdUsable, else 0.
int HasIntegerSimd();
/// True when the fast path is enabled and the processor has SSE2.
bool Sse2KernelsAllowed();

/// The settings check box for the fast paths: it can be changed only when
/// this is true (ssePresent and sseRunnable).
bool FastPathOptionAvailable(const ProcessorFeatures& f);
/// The check box shows checked when sseEnabled and sseRunnable.
bool FastPathOptionChecked(const ProcessorFeatures& f);
/// A click on the check box: sseEnabled = checked and ssePresent. The option
/// is not stored; every start begins with sseEnabled = ssePresent.
void SetFastPathOption(ProcessorFeatures& f, bool checked);

/// Processor class 0-3 that picks the row of image-primitive variants:
/// 0 generic, 1 integer vectors, 2 SSE, 3 SSE2 (see the .cpp for the rule).
int ImagePrimitiveClass(const ProcessorInfo& info, const ProcessorFeatures& f);

/// Chooses, once at start-up, which variant of the image primitives runs
/// (0 generic, 1 integer vectors, 2 SSE, 3 SSE2), records it and returns it.
/// Thread: user-interface thread, before any picture is encoded.
int ChooseImagePrimitiveVariant();

/// The variant chosen by ChooseImagePrimitiveVariant, or 4 (none) before it ran.
int ChosenImagePrimitiveVariant();

/// Our image primitives come in a plain and an SSE2 form: true when the chosen
/// variant is 2 or 3 and the processor has SSE2 (the SSE2 form), false for the
/// plain form (variants 0 and 1, or nothing chosen yet).
bool ImagePrimitivesUseSse2();

}  // namespace vistrel
