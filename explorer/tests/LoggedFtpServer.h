#pragma once
// An FTP server for tests that shows what the client sent: pyftpdlib
// serving a folder to anonymous users (who may also write) on a free
// loopback port, logging every command it receives into a file that the
// test reads. It can drop the control connection at the first `dropLists`
// folder listings (LIST or MLSD) and the first `dropRetrs` downloads (as a server that
// resets the connection does) and send and take file data at
// `bytesPerSecond` (0: as fast as it can). Stopped with the object (or
// with the test process).

#include "FtpServer.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vistrel::testing {

class LoggedFtpServer : public FtpServer {
public:
    LoggedFtpServer(const std::filesystem::path& folder, const std::filesystem::path& log, int dropLists = 0,
        int bytesPerSecond = 0, int dropRetrs = 0)
        : FtpServer(OwnScript {})
        , m_log(log)
    {
        static const char* const kScript = R"PY(
import logging, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.log import config_logging
from pyftpdlib.servers import FTPServer

port, folder, drop, rate, dropRetr = int(sys.argv[1]), sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
config_logging(level=logging.DEBUG)

class Dropping(FTPHandler):
    dropped = 0
    def ftp_LIST(self, path):
        if Dropping.dropped < drop:
            Dropping.dropped += 1
            self.close()
            return
        return FTPHandler.ftp_LIST(self, path)
    def ftp_MLSD(self, path):
        if Dropping.dropped < drop:
            Dropping.dropped += 1
            self.close()
            return
        return FTPHandler.ftp_MLSD(self, path)
    droppedRetr = 0
    def ftp_RETR(self, file):
        if Dropping.droppedRetr < dropRetr:
            Dropping.droppedRetr += 1
            self.close()
            return
        return FTPHandler.ftp_RETR(self, file)

class Slow(ThrottledDTPHandler):
    read_limit = rate
    write_limit = rate

authorizer = DummyAuthorizer()
authorizer.add_anonymous(folder, perm="elradfmwMT")
handler = Dropping
handler.authorizer = authorizer
handler.use_sendfile = False
if rate:
    handler.dtp_handler = Slow
FTPServer(("127.0.0.1", port), handler).serve_forever()
)PY";
        LogTo(log.string());
        Start({ QStringLiteral("-c"), QString::fromUtf8(kScript), QString::number(Port()),
            QString::fromStdString(folder.string()), QString::number(dropLists), QString::number(bytesPerSecond),
            QString::number(dropRetrs) });
    }

    /// The commands the server received so far, in order ("CWD pub/music").
    std::vector<std::string> Commands() const
    {
        std::vector<std::string> commands;
        std::ifstream file(m_log);
        std::string line;
        while (std::getline(file, line)) {
            size_t const at = line.find("] <- ");
            if (at != std::string::npos)
                commands.push_back(line.substr(at + 5));
        }
        return commands;
    }
    /// The commands that begin with `verb` ("CWD").
    std::vector<std::string> Commands(const std::string& verb) const
    {
        std::vector<std::string> chosen;
        for (const std::string& command : Commands())
            if (command.compare(0, verb.size(), verb) == 0
                && (command.size() == verb.size() || command[verb.size()] == ' '))
                chosen.push_back(command);
        return chosen;
    }

private:
    std::filesystem::path m_log;
};

} // namespace vistrel::testing
