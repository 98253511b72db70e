#include "explorer/FtpClient.h"

#include <curl/curl.h>
#include <strings.h>

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <sstream>

namespace vistrel {

namespace {

    void InitCurlOnce()
    {
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    }

    size_t AppendText(char* data, size_t size, size_t count, void* out)
    {
        static_cast<std::string*>(out)->append(data, size * count);
        return size * count;
    }

    // One download's local file and its watch: the bytes that came and the
    // size past which the download stops.
    struct Download {
        std::FILE* file = nullptr;
        int64_t limit = -1;
        int64_t received = 0;
        bool grewPastSize = false;
        FtpTransferControl* control = nullptr;
    };

    size_t WriteFileData(char* data, size_t size, size_t count, void* out)
    {
        auto* download = static_cast<Download*>(out);
        size_t const bytes = size * count;
        if (download->limit >= 0 && download->received + int64_t(bytes) > download->limit) {
            // More than announced: a server that never stops is not followed.
            download->grewPastSize = true;
            if (download->control)
                download->control->grewPastSize = true;
            return 0;
        }
        size_t const written = std::fwrite(data, 1, bytes, download->file);
        download->received += int64_t(written);
        if (download->control)
            download->control->received = download->received;
        return written;
    }

    // Called by libcurl about once a second and whenever data came: the size
    // the server announced becomes the limit when the caller knew none, and
    // a cancel request ends the transfer.
    int WatchDownload(void* data, curl_off_t total, curl_off_t, curl_off_t, curl_off_t)
    {
        auto* download = static_cast<Download*>(data);
        if (download->limit < 0 && total > 0) {
            download->limit = int64_t(total);
            if (download->control)
                download->control->limit = download->limit;
        }
        return download->control && download->control->cancel ? 1 : 0;
    }

    bool StartsWithFtp(const std::string& text)
    {
        return text.size() >= 6 && strncasecmp(text.c_str(), "ftp://", 6) == 0;
    }

    // One transfer: a curl handle for FTP alone, with the login and the
    // time limits every call shares.
    class Transfer {
    public:
        Transfer()
        {
            InitCurlOnce();
            m_handle = curl_easy_init();
        }
        ~Transfer()
        {
            if (m_handle)
                curl_easy_cleanup(m_handle);
        }
        Transfer(const Transfer&) = delete;
        Transfer& operator=(const Transfer&) = delete;

        // Sets up `address` ("ftp://server/path"); the path's names are
        // sent as they stand, whatever characters they hold. False when
        // there is no handle or no FTP address.
        bool Prepare(const std::string& address, const std::string& user, const std::string& password)
        {
            if (!m_handle || !StartsWithFtp(address))
                return false;
            std::string const rest = address.substr(6);
            size_t const slash = rest.find('/');
            std::string url = "ftp://" + rest.substr(0, slash);
            std::string const path = slash == std::string::npos ? std::string("/") : rest.substr(slash);
            // Each name between slashes escaped on its own; the slashes stay.
            size_t begin = 0;
            while (begin <= path.size()) {
                size_t end = path.find('/', begin);
                if (end == std::string::npos)
                    end = path.size();
                if (end > begin) {
                    char* escaped = curl_easy_escape(m_handle, path.data() + begin, int(end - begin));
                    if (!escaped)
                        return false;
                    url += escaped;
                    curl_free(escaped);
                }
                if (end < path.size())
                    url += '/';
                begin = end + 1;
            }
            m_url = url;
            curl_easy_setopt(m_handle, CURLOPT_URL, m_url.c_str());
            curl_easy_setopt(m_handle, CURLOPT_PROTOCOLS_STR, "ftp");
            if (!user.empty()) {
                m_user = user;
                m_password = password;
                curl_easy_setopt(m_handle, CURLOPT_USERNAME, m_user.c_str());
                curl_easy_setopt(m_handle, CURLOPT_PASSWORD, m_password.c_str());
            }
            // A silent server is given up after 10 s.
            curl_easy_setopt(m_handle, CURLOPT_CONNECTTIMEOUT, 10L);
            curl_easy_setopt(m_handle, CURLOPT_FTP_RESPONSE_TIMEOUT, 10L);
            curl_easy_setopt(m_handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
            curl_easy_setopt(m_handle, CURLOPT_LOW_SPEED_TIME, 10L);
            curl_easy_setopt(m_handle, CURLOPT_NOSIGNAL, 1L);
            return true;
        }

        CURL* Handle() const { return m_handle; }

    private:
        CURL* m_handle = nullptr;
        std::string m_url;
        std::string m_user;
        std::string m_password;
    };

} // namespace

std::string FtpClient::ServerOf(const std::string& address)
{
    if (!StartsWithFtp(address))
        return {};
    std::string const rest = address.substr(6);
    return rest.substr(0, rest.find('/'));
}

bool FtpClient::OpenUrl(const std::string& address, const std::string& user, const std::string& password,
    std::string* error)
{
    std::string const server = ServerOf(address);
    if (server.empty()) {
        if (error)
            *error = "Please enter a valid address or URL for an FTP server.";
        return false;
    }
    std::string folder = address.substr(6 + server.size());
    while (!folder.empty() && folder.front() == '/')
        folder.erase(0, 1);
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    FtpClient probe;
    probe.m_server = server;
    probe.m_folder = folder;
    probe.m_user = user;
    probe.m_password = password;
    std::vector<FtpEntry> entries;
    int const result = probe.ListFolder(probe.GetUrl(), entries);
    if (result != CURLE_OK) {
        // The reason the user can act on; the password is never part of it.
        if (error)
            *error = result == CURLE_LOGIN_DENIED
                ? "The FTP server did not accept the user name or password."
                : "Error establishing FTP connection";
        return false;
    }
    *this = probe;
    return true;
}

std::string FtpClient::GetUrl() const
{
    return "ftp://" + m_server + (m_folder.empty() ? std::string() : "/" + m_folder);
}

bool FtpClient::List(const std::string& address, std::vector<FtpEntry>& entries)
{
    return ListFolder(address, entries) == CURLE_OK;
}

int FtpClient::ListFolder(const std::string& address, std::vector<FtpEntry>& entries)
{
    // A closing slash makes curl go into the folder and list it.
    std::string folder = address;
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    Transfer transfer;
    if (!transfer.Prepare(folder, m_user, m_password))
        return CURLE_URL_MALFORMAT;
    std::string listing;
    curl_easy_setopt(transfer.Handle(), CURLOPT_WRITEFUNCTION, AppendText);
    curl_easy_setopt(transfer.Handle(), CURLOPT_WRITEDATA, &listing);
    CURLcode const result = curl_easy_perform(transfer.Handle());
    if (result != CURLE_OK)
        return result;
    entries = ParseFtpListing(listing);
    return CURLE_OK;
}

int FtpClient::DownloadFile(const std::string& address, const std::string& localPath, bool overwrite, int64_t expectedSize,
    FtpTransferControl* control)
{
    namespace fs = std::filesystem;
    std::error_code error;
    if (!overwrite && fs::is_regular_file(localPath, error)) {
        auto const size = fs::file_size(localPath, error);
        if (!error && size > 0 && (expectedSize < 0 || int64_t(size) == expectedSize))
            return FtpDownloadKept;
    }
    Transfer transfer;
    if (!transfer.Prepare(address, m_user, m_password))
        return FtpDownloadFailed;
    fs::create_directories(fs::path(localPath).parent_path(), error);
    std::string const partial = localPath + ".part";
    Download download;
    download.file = std::fopen(partial.c_str(), "wb");
    if (!download.file)
        return FtpDownloadFailed;
    download.limit = expectedSize;
    download.control = control;
    if (control) {
        control->limit = expectedSize;
        control->received = 0;
    }
    curl_easy_setopt(transfer.Handle(), CURLOPT_WRITEFUNCTION, WriteFileData);
    curl_easy_setopt(transfer.Handle(), CURLOPT_WRITEDATA, &download);
    curl_easy_setopt(transfer.Handle(), CURLOPT_XFERINFOFUNCTION, WatchDownload);
    curl_easy_setopt(transfer.Handle(), CURLOPT_XFERINFODATA, &download);
    curl_easy_setopt(transfer.Handle(), CURLOPT_NOPROGRESS, 0L);
    CURLcode const result = curl_easy_perform(transfer.Handle());
    bool const closed = std::fclose(download.file) == 0;
    if (result != CURLE_OK || !closed) {
        fs::remove(partial, error);
        return result == CURLE_ABORTED_BY_CALLBACK ? FtpDownloadCancelled : FtpDownloadFailed;
    }
    fs::rename(partial, localPath, error);
    if (error) {
        fs::remove(partial, error);
        return FtpDownloadFailed;
    }
    return FtpDownloadDone;
}

std::vector<FtpEntry> ParseFtpListing(const std::string& listing)
{
    std::vector<FtpEntry> entries;
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() < 10 || (line[0] != '-' && line[0] != 'd'))
            continue;
        // Eight fields before the name, which may hold blanks.
        std::istringstream fields(line);
        std::string field;
        std::string sizeText;
        size_t consumed = 0;
        for (int i = 0; i < 8 && fields >> field; ++i) {
            if (i == 4)
                sizeText = field;
            consumed = size_t(fields.tellg());
        }
        if (consumed == 0 || consumed >= line.size())
            continue;
        std::string name = line.substr(consumed);
        size_t const start = name.find_first_not_of(' ');
        if (start == std::string::npos)
            continue;
        name = name.substr(start);
        if (name == "." || name == "..")
            continue;
        FtpEntry entry;
        entry.name = name;
        entry.folder = line[0] == 'd';
        try {
            entry.size = std::stoll(sizeText);
        } catch (...) {
            entry.size = -1;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace vistrel
