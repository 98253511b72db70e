/*
 * Translates arranger commands into mouse mode bits and reads numbers from typed text. Both
 * functions work on their arguments alone and keep no state.
 */
#include "engine/core/SmallHelpers.h"

namespace vistrel {

uint32_t MouseModeFromCommand(int commandId)
{
    switch (commandId) {
    case 482:
        return 0x402;
    case 483:
        return 0x2;
    case 484:
        return 0x4;
    case 485:
        return 0x4002;
    case 486:
        return 0x2002;
    case 487:
        return 0x8002;
    case 489:
        return 0x80002;
    default:
        return 0x40000;
    }
}

// Makes one pass and adds up integer and fraction separately. For "-1,250.5" the integer part
// grows 1, 12, 125, 1250 with the comma skipped, the fraction becomes 5 * 0.1, and the result is
// -1250.5.
bool ParseDecimal(const char* text, double& result)
{
    if (!text)
        return false;
    constexpr int kMaxDigits = 32;
    bool negative = false;
    bool inFraction = false;
    bool sawDigit = false;
    int integerDigits = 0;
    int fractionDigits = 0;
    double integerPart = 0.0;
    double fractionPart = 0.0;
    double weight = 0.1;
    for (const char* at = text; *at; ++at) {
        auto const c = static_cast<unsigned char>(*at);
        // Line feed and carriage return fall in this range and reject the text; a tab, 9, lies
        // below it and is skipped.
        if (c >= 10 && c <= 31)
            return false;
        if (c >= '0' && c <= '9') {
            sawDigit = true;
            int const digit = c - '0';
            if (inFraction) {
                if (fractionDigits < kMaxDigits) {
                    fractionPart += digit * weight;
                    weight *= 0.1;
                    ++fractionDigits;
                }
            } else if (integerDigits > 0 || digit != 0) { // Leading zeros count as digits but are not kept.
                if (integerDigits < kMaxDigits) {
                    integerPart = integerPart * 10.0 + digit;
                    ++integerDigits;
                }
            }
        } else if (c == '-' && !inFraction && integerDigits == 0) {
            negative = true;
        } else if (c == '.') {
            // A further point changes nothing, so "1.2.3" reads as 1.23.
            inFraction = true;
        }
    }
    // Texts such as "-" or "." end here, with result untouched.
    if (!sawDigit)
        return false;
    double const value = integerPart + fractionPart;
    result = negative ? -value : value;
    return true;
}

} // namespace vistrel
