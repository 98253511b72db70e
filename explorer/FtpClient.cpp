#include "explorer/FtpClient.h"

#include <netdb.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace vistrel {

namespace {

    bool StartsWithFtp(const std::string& text)
    {
        return text.size() >= 6 && strncasecmp(text.c_str(), "ftp://", 6) == 0;
    }

    // A TCP connection to `host` and `port` that gives up on a silent peer
    // after 10 s; -1 when none could be made.
    int Dial(const std::string& host, const std::string& port)
    {
        addrinfo hints {};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0)
            return -1;
        int result = -1;
        for (addrinfo* a = found; a && result < 0; a = a->ai_next) {
            int const s = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
            if (s < 0)
                continue;
            timeval timeout { 10, 0 };
            ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
            ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
            if (::connect(s, a->ai_addr, a->ai_addrlen) == 0)
                result = s;
            else
                ::close(s);
        }
        ::freeaddrinfo(found);
        return result;
    }

    bool SendAll(int s, const char* data, size_t size)
    {
        while (size > 0) {
            ssize_t const sent = ::send(s, data, size, MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            data += sent;
            size -= size_t(sent);
        }
        return true;
    }

    // One control connection: replies read line by line, each reply's code
    // taken from its last line.
    class Session {
    public:
        ~Session()
        {
            if (m_control >= 0)
                ::close(m_control);
        }

        bool Connect(const std::string& server)
        {
            std::string host = server;
            std::string port = "21";
            size_t const colon = server.rfind(':');
            if (colon != std::string::npos) {
                host = server.substr(0, colon);
                port = server.substr(colon + 1);
            }
            m_control = Dial(host, port);
            return m_control >= 0 && Reply() / 100 == 2;
        }

        bool Login(const std::string& user, const std::string& password)
        {
            int code = Command("USER " + (user.empty() ? std::string("anonymous") : user));
            if (code / 100 == 3)
                code = Command("PASS " + (user.empty() ? std::string("guest@") : password));
            return code / 100 == 2 && Command("TYPE I") / 100 == 2;
        }

        int Command(const std::string& line)
        {
            std::string const text = line + "\r\n";
            if (!SendAll(m_control, text.data(), text.size()))
                return -1;
            return Reply();
        }

        // A passive data connection; -1 when none.
        int OpenData()
        {
            std::string reply;
            if (Command("PASV", &reply) != 227)
                return -1;
            size_t const open = reply.find('(');
            size_t const close = reply.find(')', open == std::string::npos ? 0 : open);
            if (open == std::string::npos || close == std::string::npos)
                return -1;
            int values[6] = {};
            int count = 0;
            std::string number;
            for (size_t i = open + 1; i <= close && count < 6; ++i) {
                char const c = reply[i];
                if (c >= '0' && c <= '9') {
                    number += c;
                } else if (!number.empty()) {
                    values[count++] = std::clamp(std::atoi(number.c_str()), 0, 255);
                    number.clear();
                }
            }
            if (count != 6)
                return -1;
            std::string const host = std::to_string(values[0]) + "." + std::to_string(values[1]) + "."
                + std::to_string(values[2]) + "." + std::to_string(values[3]);
            return Dial(host, std::to_string(values[4] * 256 + values[5]));
        }

        int Command(const std::string& line, std::string* reply)
        {
            std::string const text = line + "\r\n";
            if (!SendAll(m_control, text.data(), text.size()))
                return -1;
            return Reply(reply);
        }

        // The code of the next reply (multi-line replies read whole); -1 when
        // the connection broke.
        int Reply(std::string* last = nullptr)
        {
            std::string line;
            if (!ReadLine(line) || line.size() < 3)
                return -1;
            int const code = ParseCode(line);
            if (line.size() > 3 && line[3] == '-') {
                std::string const end = line.substr(0, 3) + " ";
                do {
                    if (!ReadLine(line))
                        return -1;
                } while (line.compare(0, 4, end) != 0);
            }
            if (last)
                *last = line;
            return code;
        }

    private:
        static int ParseCode(const std::string& line)
        {
            int code = 0;
            for (size_t i = 0; i < 3; ++i) {
                if (line[i] < '0' || line[i] > '9')
                    return -1;
                code = code * 10 + (line[i] - '0');
            }
            return code;
        }

        bool ReadLine(std::string& line)
        {
            line.clear();
            for (;;) {
                size_t const newline = m_buffer.find('\n');
                if (newline != std::string::npos) {
                    line = m_buffer.substr(0, newline);
                    m_buffer.erase(0, newline + 1);
                    if (!line.empty() && line.back() == '\r')
                        line.pop_back();
                    return true;
                }
                char chunk[1024];
                ssize_t const got = ::recv(m_control, chunk, sizeof chunk, 0);
                if (got <= 0)
                    return false;
                m_buffer.append(chunk, size_t(got));
            }
        }

        int m_control = -1;
        std::string m_buffer;
    };

    // Splits "ftp://server/path" into the server and the path ("/" for none).
    void SplitAddress(const std::string& address, std::string& server, std::string& path)
    {
        std::string const rest = address.substr(6);
        size_t const slash = rest.find('/');
        server = rest.substr(0, slash);
        path = slash == std::string::npos ? std::string("/") : rest.substr(slash);
    }

    // Reads a data connection to its end into `sink`; false when it broke.
    template <typename Sink> bool ReadAll(int data, Sink&& sink)
    {
        char chunk[16384];
        for (;;) {
            ssize_t const got = ::recv(data, chunk, sizeof chunk, 0);
            if (got == 0)
                return true;
            if (got < 0)
                return false;
            if (!sink(chunk, size_t(got)))
                return false;
        }
    }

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
    if (!StartsWithFtp(address))
        return false;
    std::string server, path;
    SplitAddress(address, server, path);
    Session session;
    if (!session.Connect(server) || !session.Login(m_user, m_password) || session.Command("CWD " + path) / 100 != 2)
        return false;
    int const data = session.OpenData();
    if (data < 0)
        return false;
    int const start = session.Command("LIST");
    std::string listing;
    bool read = false;
    if (start / 100 == 1)
        read = ReadAll(data, [&](const char* bytes, size_t count) {
            listing.append(bytes, count);
            return true;
        });
    ::close(data);
    if (!read || session.Reply() / 100 != 2)
        return false;
    entries = ParseFtpListing(listing);
    return true;
}

int FtpClient::DownloadFile(const std::string& address, const std::string& localPath, bool overwrite, int64_t expectedSize)
{
    namespace fs = std::filesystem;
    std::error_code error;
    if (!overwrite && fs::is_regular_file(localPath, error)) {
        auto const size = fs::file_size(localPath, error);
        if (!error && size > 0 && (expectedSize < 0 || int64_t(size) == expectedSize))
            return FtpDownloadKept;
    }
    if (!StartsWithFtp(address))
        return FtpDownloadFailed;
    std::string server, path;
    SplitAddress(address, server, path);
    Session session;
    if (!session.Connect(server) || !session.Login(m_user, m_password))
        return FtpDownloadFailed;
    int const data = session.OpenData();
    if (data < 0)
        return FtpDownloadFailed;
    fs::create_directories(fs::path(localPath).parent_path(), error);
    std::string const partial = localPath + ".part";
    std::FILE* file = std::fopen(partial.c_str(), "wb");
    if (!file) {
        ::close(data);
        return FtpDownloadFailed;
    }
    int const start = session.Command("RETR " + path);
    bool read = false;
    if (start / 100 == 1)
        read = ReadAll(data, [&](const char* bytes, size_t count) { return std::fwrite(bytes, 1, count, file) == count; });
    ::close(data);
    bool const closed = std::fclose(file) == 0;
    if (!read || !closed || session.Reply() / 100 != 2) {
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
