#pragma once
// An FTP server for tests that misbehave as a hostile or a slow one does:
// pyftpdlib serving a folder to anonymous users on a free loopback port,
// sending file data at `bytesPerSecond` (0: as fast as it can), and
// listing the file named `lyingName` at `announcedSize` bytes whatever it
// holds (SIZE and the transfer give the truth). Stopped with the object (or
// with the test process).

#include "FtpServer.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace vistrel::testing {

class TricklingFtpServer : public FtpServer {
public:
    TricklingFtpServer(const std::filesystem::path& folder, int bytesPerSecond, const std::string& lyingName = {},
        int64_t announcedSize = 0)
        : FtpServer(OwnScript {})
    {
        static const char* const kScript = R"PY(
import os, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer

port, folder, rate, lying, announced = int(sys.argv[1]), sys.argv[2], int(sys.argv[3]), sys.argv[4], int(sys.argv[5])

class Announcing(AbstractedFS):
    def _told(self, path, st):
        if lying and os.path.basename(path) == lying:
            return os.stat_result((st.st_mode, st.st_ino, st.st_dev, st.st_nlink, st.st_uid, st.st_gid,
                                   announced, int(st.st_atime), int(st.st_mtime), int(st.st_ctime)))
        return st
    def stat(self, path):
        return self._told(path, os.stat(path))
    def lstat(self, path):
        return self._told(path, os.lstat(path))
    def getsize(self, path):
        return os.path.getsize(path)

class Trickling(ThrottledDTPHandler):
    write_limit = rate

authorizer = DummyAuthorizer()
authorizer.add_anonymous(folder)
handler = FTPHandler
handler.authorizer = authorizer
handler.abstracted_fs = Announcing
handler.use_sendfile = False
if rate:
    handler.dtp_handler = Trickling
FTPServer(("127.0.0.1", port), handler).serve_forever()
)PY";
        Start({ QStringLiteral("-c"), QString::fromUtf8(kScript), QString::number(Port()),
            QString::fromStdString(folder.string()), QString::number(bytesPerSecond),
            QString::fromStdString(lyingName), QString::number(announcedSize) });
    }
};

} // namespace vistrel::testing
