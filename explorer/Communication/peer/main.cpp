// vistrel-link-peer FOLDER PORT [ADDRESS]: answers the explorer's transfer
// client over TCP from FOLDER. Listens on 127.0.0.1 unless ADDRESS names
// another local address; PORT 0 takes any free port. Prints
// "listening on ADDRESS:PORT" once it accepts connections.

#include "explorer/Communication/LinkPeer.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: vistrel-link-peer FOLDER PORT [ADDRESS]\n");
        return 2;
    }
    std::error_code code;
    if (!std::filesystem::is_directory(argv[1], code)) {
        std::fprintf(stderr, "vistrel-link-peer: '%s' is not a folder\n", argv[1]);
        return 2;
    }
    char* end = nullptr;
    const long port = std::strtol(argv[2], &end, 10);
    if (!*argv[2] || *end || port < 0 || port > 65535) {
        std::fprintf(stderr, "vistrel-link-peer: '%s' is not a port\n", argv[2]);
        return 2;
    }
    const std::string address = argc == 4 ? argv[3] : "127.0.0.1";
    vistrel::LinkPeer peer(argv[1]);
    int bound = 0;
    std::string error;
    const int fd = vistrel::LinkPeer::Listen(address, int(port), bound, error);
    if (fd < 0) {
        std::fprintf(stderr, "vistrel-link-peer: cannot listen on %s:%ld: %s\n", address.c_str(), port, error.c_str());
        return 1;
    }
    std::printf("listening on %s:%d\n", address.c_str(), bound);
    std::fflush(stdout);
    peer.Run(fd);
    return 1;
}
