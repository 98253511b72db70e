#pragma once
// Loopback stand-ins for the web publishing service, run with
// /usr/bin/python3 and stopped with their objects (or the test process):
// an HTTP server that serves the provider ini the test wrote, answers the
// register, customer, viewer and delete scripts and logs the path of every
// request it receives; and a pyftpdlib server with one user that can refuse
// the upload of a file whose name ends in a given suffix and can take the
// files sent to it slowly.

#include "explorer/tests/FtpServer.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vistrel::testing {

class ServiceHttpServer : public FtpServer {
public:
    /// Serves `folder`: "provider.ini" answers the configuration script,
    /// "register.txt" (default "REGISTERED OK") the register script.
    explicit ServiceHttpServer(const std::filesystem::path& folder)
        : FtpServer(OwnScript {})
        , m_log(folder / "requests.log")
    {
        static const char* const kScript = R"PY(
import os, sys
from http.server import HTTPServer, BaseHTTPRequestHandler
port, folder, log = int(sys.argv[1]), sys.argv[2], sys.argv[3]

def read(name, default=None):
    path = os.path.join(folder, name)
    if os.path.exists(path):
        with open(path, 'rb') as f:
            return f.read()
    return default

class Service(BaseHTTPRequestHandler):
    def do_GET(self):
        with open(log, 'a') as f:
            f.write(self.path + '\n')
        route = self.path.split('?')[0]
        status, body = 200, b''
        if route == '/new/cgi-bin/register/wpaini.pl':
            body = read('provider.ini')
            if body is None:
                status, body = 404, b''
        elif route == '/register':
            body = read('register.txt', b'REGISTERED OK')
        elif route == '/broken':
            status = 500
        self.send_response(status)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass

HTTPServer(('127.0.0.1', port), Service).serve_forever()
)PY";
        std::ofstream(m_log).flush();
        Start({ QStringLiteral("-c"), QString::fromUtf8(kScript), QString::number(Port()),
            QString::fromStdString(folder.string()), QString::fromStdString(m_log.string()) });
    }

    std::string Address() const { return "http://127.0.0.1:" + std::to_string(Port()); }

    /// The path and query of every request so far, in order.
    std::vector<std::string> Requests() const
    {
        std::vector<std::string> lines;
        std::ifstream in(m_log);
        std::string line;
        while (std::getline(in, line))
            lines.push_back(line);
        return lines;
    }

private:
    std::filesystem::path m_log;
};

class ServiceFtpServer : public FtpServer {
public:
    /// Serves `folder` to `user` with `password` (who may write); a STOR of
    /// a name ending in `refusedSuffix` (when given) is refused with 550; a
    /// file sent to it arrives at `bytesPerSecond` (0: as fast as it can).
    ServiceFtpServer(const std::filesystem::path& folder, const std::string& user, const std::string& password,
        const std::string& refusedSuffix = {}, int bytesPerSecond = 0)
        : FtpServer(OwnScript {})
    {
        static const char* const kScript = R"PY(
import logging, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.log import config_logging
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer
port, folder, user, password, refused, rate = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5], int(sys.argv[6])
config_logging(level=logging.WARNING)

class Refusing(FTPHandler):
    def ftp_STOR(self, file, mode='w'):
        if refused and file.endswith(refused):
            self.respond('550 Not enough space.')
            return
        return FTPHandler.ftp_STOR(self, file, mode)

authorizer = DummyAuthorizer()
authorizer.add_user(user, password, folder, perm='elradfmwMT')
Refusing.authorizer = authorizer
Refusing.passive_ports = None
if rate:
    class Slow(ThrottledDTPHandler):
        read_limit = rate
    Refusing.dtp_handler = Slow
server = FTPServer(('127.0.0.1', port), Refusing)
server.serve_forever()
)PY";
        Start({ QStringLiteral("-c"), QString::fromUtf8(kScript), QString::number(Port()),
            QString::fromStdString(folder.string()), QString::fromStdString(user), QString::fromStdString(password),
            QString::fromStdString(refusedSuffix), QString::number(bytesPerSecond) });
    }

    std::string Server() const { return "127.0.0.1:" + std::to_string(Port()); }
};

} // namespace vistrel::testing
