#pragma once
// The default television norm (PAL or NTSC) that disc projects, the MPEG
// writer and the playback settings start from: the cached choice of the
// program-wide flags, else the norm of the system's default language.
//
// The system's default language is the locale of the environment (LC_ALL,
// then LC_MESSAGES, then LANG) given as a Windows language identifier.
// Thread: the user-interface thread.

#include <cstdint>
#include <optional>

namespace vistrel {

constexpr int32_t kTVNormPAL = 0;
constexpr int32_t kTVNormNTSC = 1;

/// The cache bits in the third flag word of the program settings.
constexpr int32_t kFlags3NTSC = 0x1000;
constexpr int32_t kFlags3PAL = 0x2000;

/// The Windows language identifier of a locale name such as "de_DE.UTF-8"
/// or "en_GB@euro"; only the languages the norm table knows (German
/// (Germany) 1031, English (United States) 1033, English (United Kingdom)
/// 2057, French (France) 1036, Dutch (Netherlands) 1043, Italian (Italy)
/// 1040, Japanese 1041, Polish 1045, Spanish (Spain) 3082, Swedish 1053)
/// and Russian 1049; 0 for any other or a malformed name.
uint16_t LanguageIdForLocale(const char* localeName);

/// LanguageIdForLocale of the environment's locale.
uint16_t SystemDefaultLanguageId();

/// The norm of a language identifier by the table; nothing when the
/// language is not in it.
std::optional<int32_t> TVNormForLanguage(uint16_t languageId);

/// 0 PAL or 1 NTSC: PAL when the PAL bit is cached, else NTSC when the NTSC
/// bit is; else by the system language, caching the result (its bit set,
/// the other cleared); PAL, not cached, for a language not in the table.
int32_t GetDefaultTVNorm();

} // namespace vistrel
