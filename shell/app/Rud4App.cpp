#include "shell/app/Rud4App.h"

#include "platform/ProgramFolder.h"
#include "platform/win/Profile.h"

#include <charconv>
#include <optional>

namespace shell {

namespace {

// GetIniString reads into a buffer of 260 bytes, so 259 of text.
constexpr uint32_t kIniStringBuffer = 260;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

const char* SkipBlanks(const char* text)
{
    while (IsBlank(*text))
        ++text;
    return text;
}

// The scan of "%ld": blanks, an optional sign, decimal digits. A long is 32
// bits in the stored format, so larger numbers wrap the way the profile
// layer's integer reads wrap.
std::optional<int32_t> ScanLong(const char* text)
{
    const char* p = SkipBlanks(text);
    bool const negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    if (*p < '0' || *p > '9')
        return std::nullopt;
    uint32_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = value * 10u + uint32_t(*p - '0');
    return int32_t(negative ? 0u - value : value);
}

// The scan of "%lf", independent of the locale the toolkit may have set.
std::optional<double> ScanDouble(const char* text)
{
    const char* p = SkipBlanks(text);
    if (*p == '+' && p[1] != '-' && p[1] != '+')
        ++p;
    const char* end = p;
    while (*end)
        ++end;
    double value = 0.0;
    auto const [rest, error] = std::from_chars(p, end, value);
    if (error != std::errc() || rest == p)
        return std::nullopt;
    return value;
}

std::string FormatLong(int32_t value)
{
    char text[16];
    auto const result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// "%lf": fixed notation with six decimals and a '.', as in the C locale.
std::string FormatDouble(double value)
{
    char text[512];
    auto const result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    if (result.ec != std::errc())
        return "0.000000";
    return std::string(text, result.ptr);
}

}  // namespace

int CRud4App::GetIniInt(const char* section, const char* key, int defaultValue)
{
    return int(win::GetPrivateProfileInt(section, key, defaultValue, m_iniFilePath.c_str()));
}

uint32_t CRud4App::GetIniText(const char* section, const char* key, const char* defaultText, char* buffer,
                              uint32_t size)
{
    return win::GetPrivateProfileString(section, key, defaultText, buffer, size, m_iniFilePath.c_str());
}

std::string CRud4App::GetIniString(const char* section, const char* key, const char* defaultText)
{
    char buffer[kIniStringBuffer] = {};
    uint32_t const length = GetIniText(section, key, defaultText, buffer, kIniStringBuffer);
    std::string text(buffer, length);
    // The pair keeps its length, so the replacement can go in place.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '\\' && text[i + 1] == 'n') {
            text[i] = '\r';
            text[i + 1] = '\n';
            ++i;
        }
    }
    return text;
}

void CRud4App::WriteIniInt(const char* section, const char* key, int value)
{
    WriteIniLong(section, key, int32_t(value));
}

void CRud4App::WriteIniString(const char* section, const char* key, const char* text)
{
    if (!text) {
        win::WritePrivateProfileString(section, key, nullptr, m_iniFilePath.c_str());
        return;
    }
    // The escape works on a copy: rewriting the caller's own text would leave
    // it with the two characters where its line break was.
    std::string stored(text);
    for (size_t i = 0; i + 1 < stored.size(); ++i) {
        if (stored[i] == '\r' && stored[i + 1] == '\n') {
            stored[i] = '\\';
            stored[i + 1] = 'n';
            ++i;
        }
    }
    win::WritePrivateProfileString(section, key, stored.c_str(), m_iniFilePath.c_str());
}

void CRud4App::WriteIniLong(const char* section, const char* key, int32_t value)
{
    WriteIniString(section, key, FormatLong(value).c_str());
}

int32_t CRud4App::GetIniLong(const char* section, const char* key, int32_t defaultValue)
{
    std::string const text = GetIniString(section, key, FormatLong(defaultValue).c_str());
    return ScanLong(text.c_str()).value_or(defaultValue);
}

void CRud4App::WriteIniDouble(const char* section, const char* key, double value)
{
    WriteIniString(section, key, FormatDouble(value).c_str());
}

double CRud4App::GetIniDouble(const char* section, const char* key, double defaultValue)
{
    std::string const defaultText = FormatDouble(defaultValue);
    std::string const text = GetIniString(section, key, defaultText.c_str());
    if (std::optional<double> value = ScanDouble(text.c_str()))
        return *value;
    return ScanDouble(defaultText.c_str()).value_or(defaultValue);
}

void RegisterPowerPointAddIn()
{
    // The registration points a presentation program of another system at
    // an add-in file that this program does not ship; there is nothing to
    // register here, so start-up calls this and it does nothing.
}

}  // namespace shell
