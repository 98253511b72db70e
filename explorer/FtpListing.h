#pragma once
// An FTP server's answer to a folder listing (LIST or MLSD), read as it
// arrives: each line becomes an entry as soon as it is whole, so that no
// more than the entries and the line under way are kept. A listing stops
// being read once it holds more entries or bytes than any folder the
// program shows (a server that never ends its listing is cut there).
//
// Thread: any; one reader per listing.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vistrel {

/// One entry of a server folder.
struct FtpEntry {
    std::string name;
    bool folder = false;
    int64_t size = -1;
    /// A symbolic link whose kind the listing does not tell; the client
    /// finds out whether it opens as a folder.
    bool link = false;
};

/// The most entries a listing gives: a folder with more is cut after them.
inline constexpr size_t kMaxFtpListingEntries = 100000;
/// The most bytes of a listing read: the entries of a longer one are those
/// of its first bytes.
inline constexpr size_t kMaxFtpListingBytes = size_t(16) << 20;
/// The longest line taken: no line naming an entry the client can use is
/// that long (names have at most 255 bytes); longer ones are left out.
inline constexpr size_t kMaxFtpListingLine = 4096;

/// Where a listing was cut.
enum class FtpListingCut {
    None,
    Entries, ///< past the most entries
    Bytes, ///< past the most bytes
};

enum class FtpListingStyle {
    List, ///< LIST: Unix- and DOS-style lines
    Mlsd, ///< MLSD: facts, then the name
};

class FtpListingReader {
public:
    explicit FtpListingReader(FtpListingStyle style, size_t maxEntries = kMaxFtpListingEntries,
        size_t maxBytes = kMaxFtpListingBytes);

    /// Reads the next `size` bytes. False once the listing is cut (it holds
    /// more than the most entries or bytes): nothing past that is read.
    bool Add(const char* data, size_t size);
    /// The listing ended: a last line without a line break counts too.
    void Finish();

    /// Where the listing was cut (see Add).
    FtpListingCut Cut() const { return m_cut; }
    const std::vector<FtpEntry>& Entries() const { return m_entries; }
    std::vector<FtpEntry> TakeEntries() { return std::move(m_entries); }

private:
    /// One whole line, without its line break; false when it was one entry
    /// too many.
    bool TakeLine();

    FtpListingStyle m_style;
    size_t m_maxEntries;
    size_t m_maxBytes;
    size_t m_bytes = 0;
    std::string m_line; ///< the line under way
    bool m_lineTooLong = false; ///< the line under way is left out
    FtpListingCut m_cut = FtpListingCut::None;
    std::vector<FtpEntry> m_entries;
};

/// Entries of an FTP LIST answer: Unix-style lines ("drwxr-xr-x 2 u g 4096
/// Jan 1 2026 name", links "lrwxrwxrwx ... name -> target" by their name,
/// marked `link`) and DOS-style lines ("12-17-26 07:30AM <DIR> name",
/// "12-17-26 07:30AM 1234 name"); "." and "..", names longer than 255
/// bytes and other lines left out. Cut as the reader cuts.
std::vector<FtpEntry> ParseFtpListing(const std::string& listing);
/// Entries of an MLSD answer ("type=dir;size=4096;modify=...; name"); the
/// folder itself, its parent and names longer than 255 bytes left out,
/// links the server does not follow ("type=OS.unix=slink:...") marked
/// `link`. Cut as the reader cuts.
std::vector<FtpEntry> ParseMlsdListing(const std::string& listing);

} // namespace vistrel
