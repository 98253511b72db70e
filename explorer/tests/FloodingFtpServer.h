#pragma once
// An FTP server for tests that floods its client with a listing, as a
// hostile one does: pyftpdlib serving a folder to anonymous users on a free
// loopback port, answering a listing (LIST or MLSD) of a folder named
// "flood" with `totalBytes` bytes of entries "photo0000001.jpg",
// "photo0000002.jpg", ... (0: without end), each line padded to
// `lineBytes` with a fact of its own (MLSD) or blanks in its owner field
// (LIST), sent at `bytesPerSecond` (0: as fast as it can). Other folders
// list as they are. Once the flood begins it creates the file `begun`.
// Stopped with the object (or with the test process).

#include "FtpServer.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace vistrel::testing {

class FloodingFtpServer : public FtpServer {
public:
    FloodingFtpServer(const std::filesystem::path& folder, int64_t totalBytes, int lineBytes, int bytesPerSecond,
        const std::filesystem::path& begun)
        : FtpServer(OwnScript {})
    {
        static const char* const kScript = R"PY(
import os, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer

port, folder, total, width, rate, begun = (int(sys.argv[1]), sys.argv[2], int(sys.argv[3]), int(sys.argv[4]),
                                           int(sys.argv[5]), sys.argv[6])

def flood(line):
    open(begun, "w").close()
    sent, number = 0, 0
    while total == 0 or sent < total:
        # Blocks of about 64 KB: the server copies what is left of a block
        # for each piece it sends.
        block = []
        for _ in range(max(1, 65536 // max(1, width))):
            number += 1
            block.append(line(number))
        data = b"".join(block)
        if total:
            data = data[:total - sent]
        sent += len(data)
        yield data

def padded(head, tail):
    return head + b" " * max(0, width - len(head) - len(tail)) + tail

class Flooding(AbstractedFS):
    def format_mlsx(self, basedir, listing, perms, facts, ignore_err=True):
        if os.path.basename(basedir.rstrip("/")) != "flood":
            return AbstractedFS.format_mlsx(self, basedir, listing, perms, facts, ignore_err)
        def line(n):
            name = b"; photo%07d.jpg\n" % n
            return b"type=file;size=1000;x.pad=" + b"x" * max(0, width - 26 - len(name)) + name
        return flood(line)
    def format_list(self, basedir, listing, ignore_err=True):
        if os.path.basename(basedir.rstrip("/")) != "flood":
            return AbstractedFS.format_list(self, basedir, listing, ignore_err)
        def line(n):
            return padded(b"-rw-r--r--   1 owner", b" group 1000 Dec 17 07:30 photo%07d.jpg\n" % n)
        return flood(line)

class Trickling(ThrottledDTPHandler):
    write_limit = rate

authorizer = DummyAuthorizer()
authorizer.add_anonymous(folder)
handler = FTPHandler
handler.authorizer = authorizer
handler.abstracted_fs = Flooding
handler.use_sendfile = False
if rate:
    handler.dtp_handler = Trickling
FTPServer(("127.0.0.1", port), handler).serve_forever()
)PY";
        Start({ QStringLiteral("-c"), QString::fromUtf8(kScript), QString::number(Port()),
            QString::fromStdString(folder.string()), QString::number(totalBytes), QString::number(lineBytes),
            QString::number(bytesPerSecond), QString::fromStdString(begun.string()) });
    }
};

} // namespace vistrel::testing
