#include "explorer/FtpClient.h"

#include <curl/curl.h>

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

    size_t WriteFileData(char* data, size_t size, size_t count, void* out)
    {
        return std::fwrite(data, size, count, static_cast<std::FILE*>(out)) * size;
    }

    bool StartsWithFtp(const std::string& text)
    {
        return text.size() >= 6
            && (text.compare(0, 6, "ftp://") == 0 || text.compare(0, 6, "FTP://") == 0 || text.compare(0, 6, "Ftp://") == 0);
    }

    // Blanks and the characters URLs reserve are escaped in each part.
    std::string EscapedUrl(const std::string& address)
    {
        std::string out;
        for (char c : address) {
            if (c == ' ')
                out += "%20";
            else if (c == '#')
                out += "%23";
            else if (c == '%')
                out += "%25";
            else
                out += c;
        }
        return out;
    }

    struct Easy {
        CURL* handle;
        Easy()
            : handle(curl_easy_init())
        {
        }
        ~Easy()
        {
            if (handle)
                curl_easy_cleanup(handle);
        }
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
    if (!probe.List(probe.GetUrl(), entries)) {
        if (error)
            *error = "Error establishing FTP connection";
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
    InitCurlOnce();
    Easy easy;
    if (!easy.handle || !StartsWithFtp(address))
        return false;
    std::string url = EscapedUrl(address);
    if (url.back() != '/')
        url += '/';
    std::string listing;
    curl_easy_setopt(easy.handle, CURLOPT_URL, url.c_str());
    if (!m_user.empty()) {
        curl_easy_setopt(easy.handle, CURLOPT_USERNAME, m_user.c_str());
        curl_easy_setopt(easy.handle, CURLOPT_PASSWORD, m_password.c_str());
    }
    curl_easy_setopt(easy.handle, CURLOPT_WRITEFUNCTION, AppendText);
    curl_easy_setopt(easy.handle, CURLOPT_WRITEDATA, &listing);
    curl_easy_setopt(easy.handle, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(easy.handle, CURLOPT_NOSIGNAL, 1L);
    if (curl_easy_perform(easy.handle) != CURLE_OK)
        return false;
    entries = ParseFtpListing(listing);
    return true;
}

int FtpClient::DownloadFile(
    const std::string& address, const std::string& localPath, bool overwrite, int64_t expectedSize)
{
    namespace fs = std::filesystem;
    std::error_code error;
    if (!overwrite && fs::is_regular_file(localPath, error)) {
        auto const size = fs::file_size(localPath, error);
        if (!error && size > 0 && (expectedSize < 0 || int64_t(size) == expectedSize))
            return FtpDownloadKept;
    }
    InitCurlOnce();
    Easy easy;
    if (!easy.handle || !StartsWithFtp(address))
        return FtpDownloadFailed;
    fs::create_directories(fs::path(localPath).parent_path(), error);
    std::string const partial = localPath + ".part";
    std::FILE* file = std::fopen(partial.c_str(), "wb");
    if (!file)
        return FtpDownloadFailed;
    std::string const url = EscapedUrl(address);
    curl_easy_setopt(easy.handle, CURLOPT_URL, url.c_str());
    if (!m_user.empty()) {
        curl_easy_setopt(easy.handle, CURLOPT_USERNAME, m_user.c_str());
        curl_easy_setopt(easy.handle, CURLOPT_PASSWORD, m_password.c_str());
    }
    curl_easy_setopt(easy.handle, CURLOPT_WRITEFUNCTION, WriteFileData);
    curl_easy_setopt(easy.handle, CURLOPT_WRITEDATA, file);
    curl_easy_setopt(easy.handle, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(easy.handle, CURLOPT_NOSIGNAL, 1L);
    CURLcode const result = curl_easy_perform(easy.handle);
    bool const closed = std::fclose(file) == 0;
    if (result != CURLE_OK || !closed) {
        fs::remove(partial, error);
        return FtpDownloadFailed;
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
