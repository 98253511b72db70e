/*
 * Reads the service's addresses from the program's ini file, falling back to built-in defaults.
 * Opening the index page layers the sources: the skin's entry wins over the ini entry, which wins
 * over the default. Nothing is cached, so a changed setting counts at the next call.
 */
#include "publishing/WebPublishingSettings.h"

#include "editing/DocumentWindowService.h"
#include "platform/ProgramFolder.h"
#include "platform/net/HttpClient.h"
#include "platform/win/Profile.h"

#include <array>

namespace vistrel {

namespace {

    constexpr const char* kSection = "WebPublishing";
    constexpr const char* kDefaultHost = "https://orvel.example";
    constexpr const char* kDefaultIndexPage = "https://orvel.example/webpublishing/";

    std::string Setting(const char* key, const char* defaultValue)
    {
        std::array<char, 2049> buffer {};
        win::GetPrivateProfileString(kSection, key, defaultValue, buffer.data(), win::DWORD(buffer.size()),
            ProgramIniPath().string().c_str());
        return buffer.data();
    }

} // namespace

std::string WebPublishingHost()
{
    std::string host = Setting("Host", kDefaultHost);
    // The profile default covers only a missing key; this covers a "Host=" entry left empty.
    if (host.empty())
        host = kDefaultHost;
    if (host.find("://") == std::string::npos)
        host = "http://" + host;
    while (!host.empty() && host.back() == '/')
        host.pop_back();
    return host;
}

std::string WebPublishingIndexPage() { return Setting("IndexPage", kDefaultIndexPage); }

bool OpenWebPublishingIndex()
{
    DocumentWindowService& windows = DocumentWindows();
    std::string address = WebPublishingIndexPage();
    std::string const skinFile = windows.SkinDescriptionFile();
    if (!skinFile.empty()) {
        std::array<char, 2049> buffer {};
        // The address found so far is passed as the default, so a skin without this key keeps it.
        win::GetPrivateProfileString("WEB", "WPALink", address.c_str(), buffer.data(), win::DWORD(buffer.size()),
            skinFile.c_str());
        address = buffer.data();
    }
    if (!net::IsWebAddress(address))
        return false;
    return windows.OpenWebAddress(address);
}

} // namespace vistrel
