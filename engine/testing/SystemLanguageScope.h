#pragma once
// The system's language set for one test and put back after it.

#include "engine/core/ProgramSettings.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vistrel::testing {

/// The system's language while it lives: LANG alone (LC_ALL and LC_MESSAGES
/// unset). Afterwards the variables and the settings word in which the
/// program remembers its TV norm are given back.
class SystemLanguageScope {
public:
    explicit SystemLanguageScope(const char* lang)
    {
        for (const char* name : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
            const char* old = std::getenv(name);
            m_saved.push_back({ name, old ? std::optional<std::string>(old) : std::nullopt });
            unsetenv(name);
        }
        setenv("LANG", lang, 1);
        m_flags = Settings().Flags3;
    }
    ~SystemLanguageScope()
    {
        for (const auto& [name, value] : m_saved)
            if (value)
                setenv(name, value->c_str(), 1);
            else
                unsetenv(name);
        Settings().Flags3 = m_flags;
    }
    SystemLanguageScope(const SystemLanguageScope&) = delete;
    SystemLanguageScope& operator=(const SystemLanguageScope&) = delete;

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> m_saved;
    int32_t m_flags = 0;
};

} // namespace vistrel::testing
