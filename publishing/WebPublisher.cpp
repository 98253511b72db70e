/*
 * Fetches the service's configuration and turns it into the provider, genre and title lists the
 * publisher holds. SetIds has to come first, because the clip id names the temporary ini and the
 * author id goes into the request. ReadProviderIni then builds the address, saves the answer and
 * hands the file to ReadProviderIniFile, which checks it, fills the lists and deletes it. The
 * getters read those members, so they give defaults or nothing until a read has succeeded. Free
 * functions at the end supply the language code for the address and decode the login.
 */
#include "publishing/WebPublisher.h"

#include "editing/DocumentWindowService.h"
#include "engine/core/Messages.h"
#include "platform/OwnerOnlyFile.h"
#include "platform/ProgramFolder.h"
#include "platform/net/HttpClient.h"
#include "platform/win/Profile.h"
#include "publishing/MyInternetSession.h"
#include "publishing/WebPublishingSettings.h"

#include <QByteArray>
#include <QLocale>
#include <QUuid>

#include <array>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace vistrel {

namespace {

    constexpr const char* kSettingsSection = "WebPublishing";
    constexpr const char* kAuthorIdKey = "AuthorId";
    constexpr const char* kProviderSection = "Orvel Forum";
    constexpr long kMessageUnexpectedError = 2472;
    constexpr const char* kConfigurationPath = "/new/cgi-bin/register/wpaini.pl";
    // Values are read into buffers of this size, as the service expects.
    constexpr win::DWORD kValueBytes = 255;

    // Strips the two braces and four hyphens of a braced GUID: 38 characters become the 32 hex
    // digits that are sent.
    std::string WithoutGuidMarks(const std::string& text)
    {
        std::string digits;
        for (char const c : text)
            if (c != '{' && c != '}' && c != '-')
                digits += c;
        return digits;
    }

    // The buffer holds 254 characters and the terminator. The default is empty, so a missing key
    // and an empty value look the same to the callers.
    std::string ReadText(const std::string& ini, const char* section, const char* key)
    {
        std::array<char, kValueBytes> buffer {};
        win::GetPrivateProfileString(section, key, "", buffer.data(), kValueBytes, ini.c_str());
        return buffer.data();
    }

    int32_t ReadInt(const std::string& ini, const char* section, const char* key, int32_t defaultValue)
    {
        return int32_t(win::GetPrivateProfileInt(section, key, defaultValue, ini.c_str()));
    }

    std::string Section(const char* prefix, int32_t n) { return std::string(prefix) + "." + std::to_string(n); }

    // The error_code overload keeps a file that is missing or cannot be deleted from throwing; the
    // result is dropped on purpose, as the callers have already settled their own.
    void RemoveFile(const std::string& path)
    {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }

} // namespace

WebPublisher::WebPublisher() = default;
WebPublisher::~WebPublisher() = default;

std::string WebPublisher::GetAuthorId()
{
    std::string const ini = ProgramIniPath().string();
    // A GUID text never reads "?": the entry is missing.
    std::array<char, 513> buffer {};
    win::GetPrivateProfileString(kSettingsSection, kAuthorIdKey, "?", buffer.data(), win::DWORD(buffer.size()),
        ini.c_str());
    std::string stored = buffer.data();
    if (stored != "?")
        return WithoutGuidMarks(stored);
    std::string const made = QUuid::createUuid().toString(QUuid::WithBraces).toUpper().toStdString();
    // The GUID is stored with its braces and hyphens and stripped on each read. An id that could
    // not be stored is not handed out, since the next call would make a different one.
    if (!win::WritePrivateProfileString(kSettingsSection, kAuthorIdKey, made.c_str(), ini.c_str()))
        return {};
    return WithoutGuidMarks(made);
}

std::string WebPublisher::NewClipId()
{
    return WithoutGuidMarks(QUuid::createUuid().toString(QUuid::WithBraces).toUpper().toStdString());
}

void WebPublisher::SetIds()
{
    m_authorId = GetAuthorId();
    m_clipId = NewClipId();
}

std::string WebPublisher::BuildConfigUrl() const
{
    // Before SetIds has run the author id is still empty, so it is fetched here; on first use that
    // writes the program's ini even though this method is const.
    std::string const author = m_authorId.empty() ? GetAuthorId() : m_authorId;
    return WebPublishingHost() + kConfigurationPath + "?author_id=" + net::PercentEncode(author)
        + "&language=" + net::PercentEncode(GetLanguageCode()) + "&prog_id=" + kWebProductId;
}

void WebPublisher::ReportFailure(const std::string& text) const
{
    if (m_callback)
        m_callback->ShowMessage(text.c_str(), 1);
    else
        MessageBoxText(text.c_str());
}

int WebPublisher::RequestProviderIni(const std::string& path)
{
    CMyInternetSession session("Configuration", m_callback);
    net::HttpResponse const response = session.Get(BuildConfigUrl());
    // Whether an answer came at all is tested first: without one there is only the error text to
    // show, and the status means something only after an answer.
    if (!response.answered) {
        ReportFailure(response.error);
        return 0;
    }
    if (response.status != 200) {
        MessageBoxId(kMessageUnexpectedError, 0);
        return 0;
    }
    // SaveResponse returns 0 for success, whereas this method returns 1, hence the turned result.
    return SaveResponse(&response.body, path) == 0 ? 1 : 0;
}

int32_t WebPublisher::SaveResponse(const std::string* response, const std::string& path)
{
    if (!response || path.empty())
        return win::E_POINTER;
    // The ini holds the FTP login: only the user may read it while it exists.
    if (!MakeFileOwnerOnly(path))
        return win::E_FAIL;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return win::E_FAIL;
    bool const written = std::fwrite(response->data(), 1, response->size(), file) == response->size();
    // Buffered data may reach the disk only on closing, so a full disk can show up here and not in
    // fwrite. Both results count, and a partly written ini is removed so that it is never read as
    // a complete one.
    bool const closed = std::fclose(file) == 0;
    if (!written || !closed) {
        RemoveFile(path);
        return win::E_FAIL;
    }
    return 0;
}

int WebPublisher::ReadParams(const std::string& iniPath, std::vector<ProviderParam>& params, int32_t count,
    const char* prefix)
{
    // Cleared before the count is tested, so a count of 0 leaves an empty list and not the
    // parameters of an earlier read.
    params.clear();
    if (count <= 0)
        return 0;
    // A count beyond any sensible ini is not taken at its word.
    count = std::min(count, int32_t(4096));
    params.reserve(size_t(count));
    // Sections are numbered from 1: prefix "Viewer" with count 2 reads "Viewer.1" and "Viewer.2".
    // A missing section still adds an entry, with an empty name and kQueryZero, so the list keeps
    // the length of the count.
    for (int32_t i = 1; i <= count; ++i) {
        std::string const section = Section(prefix, i);
        ProviderParam param;
        param.name = ReadText(iniPath, section.c_str(), "PName");
        param.valueType = ReadInt(iniPath, section.c_str(), "PValue", kQueryZero);
        params.push_back(std::move(param));
    }
    return 1;
}

void WebPublisher::ReadTitles(const std::string& iniPath, int32_t count)
{
    // Only the upper end needs a limit: with a count of 0 or less the loop does not run. Titles
    // are appended, so the caller clears the list first.
    count = std::min(count, int32_t(4096));
    for (int32_t n = 1; n <= count; ++n) {
        std::string const section = Section("Title", n);
        auto title = std::make_unique<PublishedTitle>();
        title->name = ReadText(iniPath, section.c_str(), "10");
        title->clipId = ReadText(iniPath, section.c_str(), "9");
        title->uploadDate = ReadText(iniPath, section.c_str(), "17");
        title->kind = ReadInt(iniPath, section.c_str(), "4", 0);
        title->size = ReadInt(iniPath, section.c_str(), "12", 0);
        // The default -1 keeps a title without this entry apart from one whose stored value is 0.
        title->vote = ReadInt(iniPath, section.c_str(), "18", -1);
        m_titles.push_back(std::move(title));
    }
}

int WebPublisher::ReadProviderIni(const std::string& workingFolder)
{
    if (workingFolder.empty())
        return 0;
    std::string folder = workingFolder;
    if (folder.back() != '/')
        folder += '/';
    // With the folder "/tmp/clip" and the clip id "AB12" the path becomes "/tmp/clip/AB12.ini". An
    // empty clip id would leave just ".ini" as the name.
    m_iniPath = folder + m_clipId + ".ini";
    if (!RequestProviderIni(m_iniPath))
        return 0;
    return ReadProviderIniFile(m_iniPath);
}

int WebPublisher::ReadProviderIniFile(const std::string& ini)
{
    // The values go into a local provider first, and no member changes until the ini has proved
    // complete. A failed read therefore leaves the current provider, the lists and the cover size
    // alone.
    auto provider = std::make_unique<ProviderInfo>();
    provider->ftpServer = ReadText(ini, kProviderSection, "FTP");
    provider->ftpPassword = DecodeProviderText(ReadText(ini, kProviderSection, "USR"));
    provider->ftpUser = DecodeProviderText(ReadText(ini, kProviderSection, "PWD"));
    provider->webAddress = ReadText(ini, kProviderSection, "WWW");
    provider->registerScript = ReadText(ini, kProviderSection, "RegSkript");
    provider->viewerScript = ReadText(ini, kProviderSection, "ViewerSkript");
    provider->deleteScript = ReadText(ini, kProviderSection, "DeleteSkript");
    provider->customerScript = ReadText(ini, kProviderSection, "RegCustomerSkript");
    provider->successCode = ReadText(ini, kProviderSection, "SuccessCode");
    provider->freeSpace = ReadInt(ini, kProviderSection, "LeftSpace", 0);
    int32_t const deleteCount = ReadInt(ini, kProviderSection, "DeleteParams", 0);
    int32_t const viewerCount = ReadInt(ini, kProviderSection, "ViewerParams", 0);
    int32_t const registerCount = ReadInt(ini, kProviderSection, "Params", 0);
    int32_t const customerCount = ReadInt(ini, kProviderSection, "RegCustomerParams", 0);
    provider->titleCount = ReadInt(ini, kProviderSection, "TitleCount", 0);
    int32_t const coverWidth = ReadInt(ini, kProviderSection, "CoverPhotoX", 160);
    int32_t const coverHeight = ReadInt(ini, kProviderSection, "CoverPhotoY", 120);

    // The viewer and customer scripts may be missing, as may the counts and the free space. A
    // login value that is not valid base64 decodes to an empty text and so makes the ini
    // incomplete too.
    bool const complete = !provider->ftpServer.empty() && !provider->ftpPassword.empty()
        && !provider->ftpUser.empty() && !provider->webAddress.empty() && !provider->registerScript.empty()
        && !provider->deleteScript.empty() && !provider->successCode.empty();
    if (!complete) {
        // Read before the file is deleted. The address comes from the service's answer, so it is
        // opened only when it passes as a web address.
        std::string const alternative = ReadText(ini, kProviderSection, "AlternativeURL");
        if (!alternative.empty() && net::IsWebAddress(alternative))
            DocumentWindows().OpenWebAddress(alternative);
        RemoveFile(ini);
        return 0;
    }

    // The lists are those of this ini only: a second read (the user went
    // back and forward again) replaces them.
    m_genres.clear();
    int32_t const styles = std::min(ReadInt(ini, kProviderSection, "Styles", 0), int32_t(4096));
    for (int32_t n = 1; n <= styles; ++n) {
        std::string const section = Section("Style", n);
        auto genre = std::make_unique<GenreStyle>();
        genre->name = ReadText(ini, section.c_str(), "Name");
        genre->mainId = ReadInt(ini, section.c_str(), "MainID", -1);
        genre->subId = ReadInt(ini, section.c_str(), "SubID", -1);
        m_genres.push_back(std::move(genre));
    }
    ReadParams(ini, provider->registerParams, registerCount, kProviderSection);
    ReadParams(ini, provider->viewerParams, viewerCount, "Viewer");
    ReadParams(ini, provider->deleteParams, deleteCount, "Delete");
    ReadParams(ini, provider->customerParams, customerCount, "RegCustomer");
    // Frees the old titles: pointers obtained from GetTitle before this point must not be used
    // afterwards.
    m_titles.clear();
    ReadTitles(ini, provider->titleCount);
    m_coverWidth = coverWidth;
    m_coverHeight = coverHeight;
    // Each value is read through the file's path, so the deletion has to follow the last read.
    RemoveFile(ini);
    // The old provider is destroyed here, and a pointer kept from CurrentProvider ends with it.
    // The list then holds just the new one, which CurrentProvider takes from the front.
    m_providers.clear();
    m_providers.push_back(std::move(provider));
    return 1;
}

void WebPublisher::GetCoverSize(int32_t& width, int32_t& height) const
{
    width = m_coverWidth;
    height = m_coverHeight;
}

const PublishedTitle* WebPublisher::GetTitle(int32_t index) const
{
    // The negative case is caught before the cast to size_t, which would turn -1 into a huge
    // index.
    if (index < 0 || index >= int32_t(m_titles.size()))
        return nullptr;
    return m_titles[size_t(index)].get();
}

int32_t WebPublisher::GetFreeSpace() const
{
    const ProviderInfo* provider = CurrentProvider();
    return provider ? provider->freeSpace : 0;
}

const ProviderInfo* WebPublisher::CurrentProvider() const
{
    return m_providers.empty() ? nullptr : m_providers.front().get();
}

uint16_t GetProgramLanguageId()
{
    QLocale const locale;
    switch (locale.language()) {
    case QLocale::German:
        if (locale.territory() == QLocale::Switzerland)
            return 0x807;
        if (locale.territory() == QLocale::Austria)
            return 0xC07;
        return 0x407;
    case QLocale::English:
        // Only the United Kingdom is told apart; English of another territory, such as Canada,
        // counts as 0x409 and is sent as "US".
        return locale.territory() == QLocale::UnitedKingdom ? 0x809 : 0x409;
    case QLocale::French:
        return 0x40C;
    case QLocale::Dutch:
        return 0x413;
    case QLocale::Italian:
        return 0x410;
    case QLocale::Japanese:
        return 0x411;
    case QLocale::Polish:
        return 0x415;
    case QLocale::Spanish:
        return 0xC0A;
    case QLocale::Swedish:
        return 0x41D;
    default:
        return 0;
    }
}

// The codes are the service's own and do not follow ISO 639: Swedish, 0x41D, gives "SKAN". A
// language added to GetProgramLanguageId needs an entry here as well, or its code stays empty.
std::string LanguageCodeOf(uint16_t languageId)
{
    switch (languageId) {
    case 0x407:
        return "D";
    case 0x409:
        return "US";
    case 0x809:
        return "UK";
    case 0x40C:
        return "F";
    case 0x413:
        return "NL";
    case 0x410:
        return "I";
    case 0x411:
        return "JP";
    case 0x415:
        return "PL";
    case 0xC0A:
        return "ES";
    case 0x41D:
        return "SKAN";
    default:
        return {};
    }
}

std::string GetLanguageCode() { return LanguageCodeOf(GetProgramLanguageId()); }

std::string DecodeProviderText(const std::string& encoded)
{
    // Decoding is strict: "YWJj" gives "abc", while a character outside the base64 alphabet makes
    // the whole value fail. The lenient default would skip such characters and return a wrong text
    // that looks valid.
    auto const decoded = QByteArray::fromBase64Encoding(
        QByteArray::fromStdString(encoded), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return {};
    return decoded.decoded.toStdString();
}

} // namespace vistrel
