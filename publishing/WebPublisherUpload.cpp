// The publisher's stream files, their upload to the provider's FTP server,
// the provider's addresses and the registration and delete requests.

#include "publishing/WebPublisher.h"

#include "editing/DocumentWindowService.h"
#include "engine/core/Messages.h"
#include "explorer/FtpClient.h"
#include "media/writers/wm/WMVExport.h"
#include "media/writers/wm/WebStreamExport.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/EventPump.h"
#include "platform/ui/KeyTracker.h"
#include "publishing/MyInternetSession.h"
#include "publishing/WebPublishingDialogs.h"
#include "resources/StringTable.h"

#include <QCoreApplication>

#include <strings.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace vistrel {

namespace {

    // Message id that RegisterClip shows when the service answers with a status other than 200.
    constexpr long kUploadUnexpectedError = 2472;
    constexpr uint32_t kTextUploadFile = 59156;
    constexpr uint32_t kTextRegistering = 59157;

    struct Suffix {
        int32_t type;
        const char* text;
    };
    constexpr Suffix kSuffixes[] = {
        { kStream28Audio, "_28A.asf" },
        { kStream28Video, "_28AV.asf" },
        { kStream56Audio, "_56A.asf" },
        { kStream56Video, "_56AV.asf" },
        { kStream128Audio, "_128A.asf" },
        { kStream128Video, "_128AV.asf" },
        { kStreamCover, "_cover.jpg" },
    };

    // Gives 0 for an empty file and also for one whose size cannot be read, so a caller cannot
    // tell the two apart.
    uint64_t FileLength(const std::string& path)
    {
        std::error_code error;
        auto const size = std::filesystem::file_size(path, error);
        return error ? 0 : uint64_t(size);
    }

    // Tests by really opening the file, so a file that exists but may not be read counts as
    // unreadable too.
    bool Readable(const std::string& path)
    {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (!file)
            return false;
        std::fclose(file);
        return true;
    }

    std::string Decimal(int64_t value) { return std::to_string(value); }

    void StatusText(IOVUserInterfaceCallback* callback, const std::string& text)
    {
        if (callback)
            callback->SetStatusText(text.c_str(), 0);
    }

    // Each pass replaces the first "%d" still left. With number 2 and count 5, "File %d of %d"
    // becomes "File 2 of %d" and then "File 2 of 5". A text with fewer placeholders simply shows
    // fewer numbers.
    std::string UploadStatus(size_t number, size_t count)
    {
        // The table's text holds the file's number and the number of files.
        std::string text = res::StringOrError(kTextUploadFile);
        for (size_t const value : { number, count }) {
            size_t const at = text.find("%d");
            if (at != std::string::npos)
                text.replace(at, 2, std::to_string(value));
        }
        return text;
    }

    std::string FtpAddress(const std::string& server)
    {
        if (strncasecmp(server.c_str(), "ftp://", 6) == 0)
            return server;
        return "ftp://" + server;
    }

} // namespace

// Only an exact type matches: 2 gives "_28AV.asf", but the combination 3 gives "". The result is
// never null, so AddFile can append it directly.
const char* WebStreamSuffix(int32_t type)
{
    for (const Suffix& suffix : kSuffixes)
        if (suffix.type == type)
            return suffix.text;
    return "";
}

// The clip id must be set before this call, because the name is fixed here. For a stream, `path`
// is a prefix joined without a separator: clip id "abc", path "work/" and type 2 give the remote
// name "abc_28AV.asf" and the local path "work/abc_28AV.asf". For a cover, `path` is the whole
// path of the picture.
void WebPublisher::AddFile(int32_t type, const std::string& path)
{
    auto file = std::make_unique<UploadFile>();
    file->type = type;
    file->remoteName = m_clipId + WebStreamSuffix(type);
    file->localPath = type == kStreamCover ? path : path + file->remoteName;
    m_files.push_back(std::move(file));
}

// The total is reset along with the list because Produce only ever adds to it.
void WebPublisher::ClearFiles()
{
    m_files.clear();
    m_totalBytes = 0;
}

// Encodes the streams one after the other and sums up the file lengths that Upload later compares
// with the free space. The first failure or cancel ends the loop with 0. A cover is not encoded,
// only counted.
int WebPublisher::Produce(ProjektInfo* project)
{
    int result = 1;
    for (size_t i = 0; i < m_files.size() && result == 1; ++i) {
        const UploadFile& file = *m_files[i];
        if (file.type != kStreamCover) {
            IOVVideoExport* exporter = CreateWindowsMediaExporter();
            win::HRESULT const exported = exporter
                ? ExportWebStream(project, exporter, uint32_t(file.type), file.localPath, m_callback)
                : win::E_FAIL;
            // Each file has its own exporter, released before the result is looked at so that the
            // failure path gives it back too.
            if (exporter)
                exporter->Release();
            // Only S_OK counts; any other success code also ends the run.
            if (exported != win::S_OK)
                result = 0;
            else if (m_callback && m_callback->IsCancelled() != 0)
                result = 0;
        }
        m_totalBytes += FileLength(file.localPath);
    }
    return result;
}

// Copies the data into the members that QueryValue reads, so it has to run before a register,
// viewer or customer address is built.
void WebPublisher::SetRegistration(const ClipRegistration& registration)
{
    m_lastName = registration.lastName;
    m_firstName = registration.firstName;
    m_streamKind = registration.streamKind;
    m_clipFlags = registration.clipFlags;
    m_mainGenreId = registration.mainGenreId;
    m_subGenreId = registration.subGenreId;
    m_genreName = registration.genreName;
    m_email = registration.email;
    m_title = registration.title;
    m_comment = registration.comment;
    m_lyrics = registration.lyrics;
    m_registrationValue = registration.registrationValue;
    m_publishEmail = registration.publishEmail;
}

// Sends the files over one connection and returns 1 when the loop ran through, 0 on failure or
// cancel. It relies on the total that Produce summed up. Files already sent are not removed here
// when a later one fails.
int WebPublisher::Upload()
{
    const ProviderInfo* provider = CurrentProvider();
    if (!provider)
        return 0;
    // A negative free space skips the check, and testing the sign first keeps the cast from
    // turning it into a huge number. With 5000000 bytes free, a total of 6000000 opens the dialog,
    // while exactly 5000000 goes through.
    if (provider->freeSpace >= 0 && m_totalBytes > uint64_t(provider->freeSpace)) {
        if (ShowWebSpaceDialog(*this, int32_t(uint32_t(m_totalBytes))) != 1)
            return 0;
        // The dialog works on this publisher and may change its providers, so the pointer from
        // before is not used any further.
        provider = CurrentProvider();
        if (!provider)
            return 0;
    }

    FtpClient client;
    std::string const address = FtpAddress(provider->ftpServer);
    bool cancelled = false;
    size_t const count = m_files.size();
    for (size_t i = 0; i < count && !cancelled; ++i) {
        const UploadFile& file = *m_files[i];
        // The number is the place in the list, so a file that is left out still uses up its
        // number.
        std::string const status = UploadStatus(i + 1, count);
        StatusText(m_callback, status);
        // A local file that does not open is left out.
        if (!Readable(file.localPath))
            continue;
        std::string error;
        // The connection is opened at the first readable file and reused for the following ones.
        // Without a readable file, no connection is made.
        if (!client.IsConnected() && !client.OpenUrl(address, provider->ftpUser, provider->ftpPassword, &error)) {
            ReportFailure(error.empty() ? std::string("The FTP server cannot be reached.") : error);
            return 0;
        }
        uint64_t const length = FileLength(file.localPath);
        // The answer is dropped on purpose: the poll uses up an Escape pressed earlier, so that
        // only a press during this transfer cancels it.
        ui::KeyPressedSinceLastPoll(ui::VK_ESCAPE);
        if (m_callback)
            m_callback->BeginProgress(status.c_str(), 0, int32_t(uint32_t(length)));
        FtpTransferControl control;
        // Runs during UploadFile, so the locals it captures by reference are still alive. Events
        // are pumped before the cancel state is read, which lets a click on a cancel button count
        // at once. For an empty file it returns early and shows no progress.
        control.blockSent = [&](int64_t sent) {
            if (length == 0 || !m_callback)
                return;
            m_callback->SetProgress(int32_t(uint32_t(sent)));
            ui::PumpEvents();
            if (m_callback->IsCancelled() != 0 || ui::KeyPressedSinceLastPoll(ui::VK_ESCAPE))
                control.cancel = true;
        };
        int const sent = client.UploadFile(file.localPath, file.remoteName, &control, &error);
        // Progress ends before the result is examined, so the cancel and failure paths close it as
        // well.
        if (m_callback)
            m_callback->EndProgress();
        if (sent == FtpDownloadCancelled) {
            cancelled = true;
        } else if (sent != FtpDownloadDone) {
            ReportFailure(error.empty() ? std::string("Error uploading file") : error);
            return 0;
        }
    }
    return cancelled ? 0 : 1;
}

// Turns a parameter's value type into text, taken from the registration, the clip or the provider.
// An unknown type gives an empty value, and BuildQuery still writes the parameter as "name=".
std::string WebPublisher::QueryValue(int32_t valueType, const ProviderInfo& provider) const
{
    switch (valueType) {
    case kQueryLastName:
        return m_lastName;
    case kQueryFirstName:
        return m_firstName;
    case kQueryWebAddress:
        return provider.webAddress;
    case kQueryStreamKind:
        return Decimal(m_streamKind);
    case kQueryGenreName:
        return m_genreName;
    case kQueryAuthorId:
        return m_authorId;
    case kQueryEmail:
        return m_email;
    case kQueryZero:
        return "0";
    case kQueryClipId:
        return m_clipId;
    case kQueryTitle:
        return m_title;
    case kQueryRegistrationValue:
        return Decimal(m_registrationValue);
    case kQueryTotalBytes:
        return std::to_string(m_totalBytes);
    case kQueryLanguage:
        return GetLanguageCode();
    case kQueryProductId:
        return kWebProductId;
    case kQueryComment:
        // An empty comment is sent as "0", whereas empty lyrics or an empty title go out empty.
        return m_comment.empty() ? std::string("0") : m_comment;
    case kQueryPublishEmail:
        return m_publishEmail ? "1" : "0";
    case kQueryLyrics:
        return m_lyrics;
    case kQueryClipFlags:
        return Decimal(m_clipFlags);
    case kQueryMainGenre:
        return Decimal(m_mainGenreId);
    case kQuerySubGenre:
        return Decimal(m_subGenreId);
    case kQueryVersion:
        return "1.0";
    default:
        return {};
    }
}

// The first parameter gets "?" and the later ones "&", decided by whether the query is still
// empty. Parameters "id" of type 9 and "z" of type 8 with clip id "abc" give "?id=abc&z=0". No
// parameters give an empty query, which leaves the script address bare.
std::string WebPublisher::BuildQuery(const std::vector<ProviderParam>& params, const ProviderInfo* provider) const
{
    std::string query;
    if (!provider)
        return query;
    for (const ProviderParam& param : params) {
        query += query.empty() ? '?' : '&';
        query += net::PercentEncode(param.name);
        query += '=';
        query += net::PercentEncode(QueryValue(param.valueType, *provider));
    }
    return query;
}

// An empty result means there is no provider or no script; RegisterClip then gives up before
// sending anything.
std::string WebPublisher::BuildRegisterUrl() const
{
    const ProviderInfo* provider = CurrentProvider();
    if (!provider || provider->registerScript.empty())
        return {};
    return provider->registerScript + BuildQuery(provider->registerParams, provider);
}

std::string WebPublisher::BuildViewerUrl() const
{
    const ProviderInfo* provider = CurrentProvider();
    if (!provider || provider->viewerScript.empty())
        return {};
    return provider->viewerScript + BuildQuery(provider->viewerParams, provider);
}

std::string WebPublisher::BuildCustomerUrl() const
{
    const ProviderInfo* provider = CurrentProvider();
    if (!provider || provider->customerScript.empty())
        return {};
    return provider->customerScript + BuildQuery(provider->customerParams, provider);
}

// Takes its values from the published title instead of the current clip, which is why it does not
// use QueryValue.
std::string WebPublisher::BuildDeleteUrl(int32_t index) const
{
    const ProviderInfo* provider = CurrentProvider();
    const PublishedTitle* title = GetTitle(index);
    if (!provider || !title || provider->deleteScript.empty())
        return {};
    std::string query;
    for (const ProviderParam& param : provider->deleteParams) {
        std::string value;
        switch (param.valueType) {
        case kQueryStreamKind:
            value = Decimal(title->kind);
            break;
        case kQueryAuthorId:
            value = m_authorId;
            break;
        case kQueryClipId:
            value = title->clipId;
            break;
        case kQueryTotalBytes:
            value = Decimal(title->size);
            break;
        case kQueryLanguage:
            value = GetLanguageCode();
            break;
        case kQueryProductId:
            value = kWebProductId;
            break;
        default:
            // One value type that a published title cannot supply voids the whole address, so
            // DeleteTitle sends no incomplete request.
            return {};
        }
        query += query.empty() ? '?' : '&';
        query += net::PercentEncode(param.name) + '=' + net::PercentEncode(value);
    }
    return provider->deleteScript + query;
}

// The local list changes only after the service has answered with status 200. An index without a
// title already fails at the empty address, before the list is touched.
int WebPublisher::DeleteTitle(int32_t index)
{
    std::string const address = BuildDeleteUrl(index);
    if (address.empty())
        return 0;
    CMyInternetSession session("Configuration", m_callback);
    net::HttpResponse const response = session.Get(address);
    if (!response.answered) {
        ReportFailure(response.error);
        return 0;
    }
    if (response.status != 200)
        return 0;
    ProviderInfo* provider = m_providers.empty() ? nullptr : m_providers.front().get();
    if (provider && provider->freeSpace != 0)
        provider->freeSpace += m_titles[size_t(index)]->size;
    // Erased last because the title's size is read above. Later titles move down by one, so
    // indexes held by a caller are out of date afterwards.
    m_titles.erase(m_titles.begin() + index);
    return 1;
}

// The argument is only tested for null; the values sent come from the members, so SetRegistration
// must have run. A result of 1 means the request was made, not that it was accepted.
int WebPublisher::RegisterCustomer(const ClipRegistration* registration)
{
    std::string const address = BuildCustomerUrl();
    if (!registration || address.empty())
        return 0;
    StatusText(m_callback, res::StringOrError(kTextRegistering));
    CMyInternetSession session("Orvel Registration", m_callback);
    // The service's answer does not matter here.
    session.Get(address);
    return 1;
}

// Returns 1 only when the service confirms the clip with the provider's success code. Once the
// request has been made, the first provider is removed whatever the answer was, so Upload has to
// come earlier.
int WebPublisher::RegisterClip()
{
    std::string const address = BuildRegisterUrl();
    if (!CurrentProvider() || address.empty())
        return 0;
    std::string const viewer = BuildViewerUrl();
    std::string const successCode = CurrentProvider()->successCode;
    StatusText(m_callback, res::StringOrError(kTextRegistering));
    CMyInternetSession session("Orvel Registration", m_callback);
    net::HttpResponse const response = session.Get(address);
    int result = 0;
    if (!response.answered) {
        if (m_callback)
            m_callback->SetStatusText(response.error.c_str(), 0);
        else
            MessageBoxText(response.error.c_str());
    } else {
        // The body only has to begin with the code: with "OK", the body "OK 17" succeeds, while
        // "O" is too short and fails.
        if (response.status == 200)
            result = response.body.compare(0, successCode.size(), successCode) == 0
                    && response.body.size() >= successCode.size()
                ? 1
                : 0;
        else
            MessageBoxId(kUploadUnexpectedError, 0);
        // Any answer leads here, even one that did not confirm the clip.
        if (!viewer.empty() && net::IsWebAddress(viewer))
            DocumentWindows().OpenWebAddress(viewer);
    }
    // The provider is used up by the registration.
    m_providers.pop_front();
    return result;
}

} // namespace vistrel
