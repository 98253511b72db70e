/*
 * Chooses PAL or NTSC, first from two cache bits in the program settings and otherwise from the
 * environment's locale. The locale name is mapped to a Windows language id by one table and the id
 * to a norm by a second; id 0 stands for an unknown language and has no norm. Only
 * GetDefaultTVNorm touches the shared settings.
 */
#include "media/helpers/TVNorm.h"

#include "engine/core/ProgramSettings.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace vistrel {

namespace {

struct LocaleLanguage {
    const char* locale; ///< language_TERRITORY
    uint16_t languageId;
};
const LocaleLanguage kLocales[] = {
    { "de_DE", 1031 }, { "en_US", 1033 }, { "en_GB", 2057 }, { "fr_FR", 1036 }, { "nl_NL", 1043 },
    { "it_IT", 1040 }, { "ja_JP", 1041 }, { "pl_PL", 1045 }, { "es_ES", 3082 }, { "sv_SE", 1053 },
    { "ru_RU", 1049 },
};

struct LanguageNorm {
    uint16_t languageId;
    int32_t norm;
};
// Searched in this order.
const LanguageNorm kNorms[] = {
    { 1031, kTVNormPAL }, { 1033, kTVNormNTSC }, { 2057, kTVNormPAL }, { 1036, kTVNormPAL },
    { 1043, kTVNormPAL }, { 1040, kTVNormPAL },  { 1041, kTVNormNTSC }, { 1045, kTVNormPAL },
    { 3082, kTVNormPAL }, { 1053, kTVNormPAL },
};

} // namespace

uint16_t LanguageIdForLocale(const char* localeName)
{
    if (!localeName)
        return 0;
    std::string name(localeName);
    // Cuts off encoding and modifier, so "de_DE.UTF-8" becomes "de_DE". The comparison below is
    // exact, and a name such as "C" ends in 0.
    size_t const end = name.find_first_of(".@");
    if (end != std::string::npos)
        name.resize(end);
    for (const LocaleLanguage& l : kLocales)
        if (name == l.locale)
            return l.languageId;
    return 0;
}

uint16_t SystemDefaultLanguageId()
{
    for (const char* variable : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        const char* value = std::getenv(variable);
        // The first variable that is not empty decides, even when its language is unknown:
        // LC_ALL=C gives 0 whatever LANG says.
        if (value && *value)
            return LanguageIdForLocale(value);
    }
    return 0;
}

std::optional<int32_t> TVNormForLanguage(uint16_t languageId)
{
    for (const LanguageNorm& n : kNorms)
        if (n.languageId == languageId)
            return n.norm;
    return std::nullopt;
}

int32_t GetDefaultTVNorm()
{
    // A reference, so that the changes below reach the settings themselves.
    int32_t& flags = Settings().Flags3;
    if (flags & kFlags3PAL)
        return kTVNormPAL;
    if (flags & kFlags3NTSC)
        return kTVNormNTSC;
    std::optional<int32_t> const norm = TVNormForLanguage(SystemDefaultLanguageId());
    // Reached for id 0 and also for Russian, which has an id but no norm. With no bit set, the
    // next call looks at the environment again.
    if (!norm)
        return kTVNormPAL;
    flags &= ~(kFlags3PAL | kFlags3NTSC);
    flags |= *norm == kTVNormNTSC ? kFlags3NTSC : kFlags3PAL;
    return *norm;
}

} // namespace vistrel
