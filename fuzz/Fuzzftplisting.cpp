// The listings an FTP server answers a folder with: the input read as the
// answer to LIST (Unix- and DOS-style lines) and as the answer to MLSD.
// Every entry either reader gives has a name a local file system takes.

#include "explorer/FtpClient.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vistrel;
    std::string const listing(reinterpret_cast<const char*>(data), size);
    for (auto parse : { ParseFtpListing, ParseMlsdListing })
        for (const FtpEntry& entry : parse(listing))
            if (entry.name.empty() || entry.name.size() > 255 || entry.name == "." || entry.name == "..")
                std::abort();
    return 0;
}
