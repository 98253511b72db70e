// The listings an FTP server answers a folder with: the input read as the
// answer to LIST (Unix- and DOS-style lines) and as the answer to MLSD.
// Every entry either reader gives has a name a local file system takes, and
// the listing read as it arrives, in pieces of a size the input's first byte
// picks, gives what it gives read whole.

#include "explorer/FtpClient.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vistrel;
    std::string const listing(reinterpret_cast<const char*>(data), size);
    size_t const piece = size > 0 ? size_t(data[0]) + 1 : 1;
    for (FtpListingStyle style : { FtpListingStyle::List, FtpListingStyle::Mlsd }) {
        std::vector<FtpEntry> const whole
            = style == FtpListingStyle::List ? ParseFtpListing(listing) : ParseMlsdListing(listing);
        for (const FtpEntry& entry : whole)
            if (entry.name.empty() || entry.name.size() > 255 || entry.name == "." || entry.name == "..")
                std::abort();
        FtpListingReader reader(style);
        bool going = true;
        for (size_t at = 0; at < size && going; at += piece)
            going = reader.Add(listing.data() + at, std::min(piece, size - at));
        if (going)
            reader.Finish();
        const std::vector<FtpEntry>& pieces = reader.Entries();
        if (pieces.size() != whole.size())
            std::abort();
        for (size_t i = 0; i < whole.size(); ++i)
            if (pieces[i].name != whole[i].name || pieces[i].folder != whole[i].folder || pieces[i].size != whole[i].size
                || pieces[i].link != whole[i].link)
                std::abort();
    }
    return 0;
}
