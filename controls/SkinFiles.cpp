/*
 * Locates the skin folder and the files in it, and turns them into rectangles and pictures.
 * SkinFolder supplies the path for layout lookups and for LoadSkinBitmap, and fills a missing
 * folder from ShippedSkinRoot. A rectangle request runs from GetSkinRect through ReadSkinRect,
 * which tells the observer, to ReadIniRect, which parses the text. Picture requests settle on a
 * path first and then hand it to the readers of SkinPicture. Two things outlive a call: the
 * observer, which sees only lookups made after it is set, and the table of shared pictures, which
 * a mutex guards.
 */
#include "controls/SkinFiles.h"

#include "engine/core/Messages.h"
#include "platform/ProgramFolder.h"
#include "platform/win/Profile.h"

#include <QCoreApplication>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace vistrel {

namespace {

bool EqualNoCase(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal takes no end for `b` here and would read
    // past a shorter one.
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative values, which a plain char can hold for bytes
               // above 127, hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::filesystem::path ProgramFileFolder()
{
    // Linux keeps a link to the running program here; when it cannot be read the result is an
    // empty path, which ShippedSkinRoot skips.
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe.parent_path();
}

// Reads one decimal integer as the layout file's reader does: blanks, an
// optional sign, then digits up to the first non-digit.
long ReadNumber(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    long long value = 0;
    // The value sticks at 2147483648, one above the largest int32, so a long run of digits cannot
    // overflow. The clamp below then gives 2147483647 for "99999999999" and -2147483648 for
    // "-99999999999". Text without digits gives 0.
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = std::min<long long>(value * 10 + (text[i] - '0'), 0x7FFFFFFFLL + 1);
    value = negative ? -value : value;
    return long(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

SkinRectObserver& RectObserver()
{
    // Built at the first call, so an observer can be set however early in the program's start that
    // happens.
    static SkinRectObserver observer;
    return observer;
}

void ShowMissingFile(const std::string& path)
{
    std::string text = FormatTableText(2239, path.c_str());
    MessageBoxText(text.c_str());
}

}  // namespace

std::filesystem::path ShippedSkinRoot()
{
    // Earlier candidates win: the folder beside the program file, then the share folder next to
    // the program's own folder, then the path fixed at build time.
    std::vector<std::filesystem::path> candidates;
    if (auto folder = ProgramFileFolder(); !folder.empty()) {
        candidates.push_back(folder / "Bitmaps");
        candidates.push_back(folder.parent_path() / "share" / "vistrel" / "Bitmaps");
    }
#ifdef VISTREL_SHIPPED_SKIN
    candidates.emplace_back(VISTREL_SHIPPED_SKIN);
#endif
    for (const auto& candidate : candidates) {
        std::error_code ec;
        // A folder counts only if it holds the default skin's layout file, so an unrelated or
        // empty "Bitmaps" folder is passed over.
        if (std::filesystem::is_regular_file(candidate / "Default" / "Surface.ini", ec))
            return candidate;
    }
    return {};
}

bool InstallShippedBitmap(const std::string& name)
{
    std::filesystem::path const target = ProgramFolder() / "Bitmaps" / name;
    std::error_code ec;
    if (std::filesystem::is_regular_file(target, ec))
        return true;
    std::filesystem::path const shipped = ShippedSkinRoot();
    if (shipped.empty() || !std::filesystem::is_regular_file(shipped / name, ec))
        return false;
    // The error is not looked at here: without the folder the copy below fails and reports it.
    std::filesystem::create_directories(target.parent_path(), ec);
    // Copied beside the target and renamed, so that a copy cut short never
    // stands in for the table.
    std::filesystem::path const part = target.string() + ".part";
    // Overwriting matters for the ".part" file alone, which an interrupted earlier run may have
    // left behind.
    if (!std::filesystem::copy_file(shipped / name, part, std::filesystem::copy_options::overwrite_existing, ec)) {
        std::filesystem::remove(part, ec);
        return false;
    }
    // Both names lie in the same folder, so the rename puts the complete file in place in one
    // step.
    std::filesystem::rename(part, target, ec);
    if (ec) {
        std::filesystem::remove(part, ec);
        return false;
    }
    return true;
}

std::filesystem::path SkinFolder()
{
    std::filesystem::path folder = ProgramFolder() / "Bitmaps" / "Default";
    std::error_code ec;
    // Only the folder's presence is tested. When it is absent the whole shipped "Bitmaps" tree is
    // copied, not just "Default", and files already in the program's "Bitmaps" folder are kept.
    // The path is returned even if the copy failed, so callers then meet missing files rather than
    // an error.
    if (!std::filesystem::exists(folder, ec)) {
        std::filesystem::path shipped = ShippedSkinRoot();
        if (!shipped.empty())
            std::filesystem::copy(shipped, ProgramFolder() / "Bitmaps",
                                  std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing,
                                  ec);
    }
    return folder;
}

void GetSkinFolder(std::string& path) { path = SkinFolder().string(); }

bool ReadIniRect(const std::string& file, const char* section, const char* key, win::RECT& rect)
{
    char buffer[128] = {};
    if (win::GetPrivateProfileString(section, key, "", buffer, sizeof buffer, file.c_str()) == 0)
        return false;
    std::string value(buffer);
    // Starts as zeros so that a short value is filled up: "10,20,110" gives 10,20,110,0 and "5,,7"
    // gives 5,0,7,0. Numbers after the fourth are ignored.
    long numbers[4] = { 0, 0, 0, 0 };
    size_t start = 0;
    for (int i = 0; i < 4 && start <= value.size(); ++i) {
        size_t comma = value.find(',', start);
        numbers[i] = ReadNumber(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        // After a trailing comma `start` equals the length; substr accepts that and yields an
        // empty text, which reads as 0.
        start = comma + 1;
    }
    rect = { int32_t(numbers[0]), int32_t(numbers[1]), int32_t(numbers[2]), int32_t(numbers[3]) };
    return true;
}

void SetSkinRectObserver(SkinRectObserver observer) { RectObserver() = std::move(observer); }

bool ReadSkinRect(const char* section, const char* key, win::RECT& rect)
{
    std::string file = (SkinFolder() / "Surface.ini").string();
    bool const found = ReadIniRect(file, section, key, rect);
    // Told before the fallback is applied, and also for the "SectionOffset" lookups that
    // GetSkinRect makes, so one request can be reported twice under different keys.
    if (const SkinRectObserver& observer = RectObserver())
        observer(section, key, found);
    if (found)
        return true;
    rect = { 0, 0, 1, 1 };
    return false;
}

int GetSkinRect(const char* section, const char* key, win::RECT& rect, int reserved, int applySectionOffset)
{
    int dx = 0, dy = 0;
    win::RECT offset;
    // The result must be tested, not just the rectangle: a missing offset key leaves 0,0,1,1 in
    // `offset`. Only left and top are used; with 100,20 the rectangle 5,5,25,15 becomes
    // 105,25,125,35.
    if (applySectionOffset && ReadSkinRect(section, "SectionOffset", offset)) {
        dx = offset.left;
        dy = offset.top;
    }
    bool found = ReadSkinRect(section, key, rect);
    // A slot written as zeros (bottom not above 0) is never moved.
    if (found && (dx != 0 || dy != 0) && rect.bottom > 0) {
        rect.left += dx;
        rect.right += dx;
        rect.top += dy;
        rect.bottom += dy;
    }
    return found ? 1 : 0;
}

bool LoadJpegPicture(const std::filesystem::path& path, SkinPicture& picture) { return ReadJpegPicture(picture, path); }

bool LoadBmpPicture(const std::filesystem::path& path, SkinPicture& picture) { return ReadBmpPicture(picture, path); }

bool FindSkinPicture(const std::string& name, const std::string& folder, std::unique_ptr<SkinPicture>& picture,
                     bool reportMissing)
{
    std::filesystem::path jpeg, bmp;
    std::vector<std::filesystem::path> entries;
    std::error_code ec;
    // A folder that cannot be opened ends the loop at once and is then treated like one without
    // the picture.
    for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec))
        entries.push_back(it->path());
    // Folder order differs between file systems; a sorted walk keeps "the
    // last match wins" the same everywhere.
    std::sort(entries.begin(), entries.end());
    for (const auto& entry : entries) {
        std::string file = entry.filename().string();
        // The dot must follow the name directly, so "Knob" matches "knob.BMP" but not "Knob2.bmp".
        // The length test comes first because it keeps the index in range.
        if (file.size() <= name.size() || file[name.size()] != '.' || !EqualNoCase(file.substr(0, name.size()), name))
            continue;
        // Taken from the last dot, so "Knob.old.bmp" also counts as a BMP file for "Knob".
        std::string extension = file.substr(file.rfind('.') + 1);
        if (EqualNoCase(extension, "JPG"))
            jpeg = entry;
        else if (EqualNoCase(extension, "BMP"))
            bmp = entry;
    }
    if (!jpeg.empty()) {
        picture = std::make_unique<SkinPicture>();
        return LoadJpegPicture(jpeg, *picture);
    }
    if (!bmp.empty()) {
        // The old picture is dropped first and the new one handed over only after it has loaded,
        // so every failure in this branch leaves null.
        picture.reset();
        std::ifstream probe(bmp, std::ios::binary);
        if (!probe)
            return false;
        auto loaded = std::make_unique<SkinPicture>();
        if (!LoadBmpPicture(bmp, *loaded))
            return false;
        picture = std::move(loaded);
        return true;
    }
    if (reportMissing)
        ShowMissingFile(folder + "/" + name + ".bmp");
    picture.reset();
    return false;
}

bool LoadSkinBitmap(const std::string& name, std::unique_ptr<SkinPicture>& picture, bool reportMissing)
{
    std::string folder;
    GetSkinFolder(folder);
    return FindSkinPicture(name, folder, picture, reportMissing);
}

bool ExtractDibRect(SkinPicture* destination, const SkinPicture* source, int left, int top, int right, int bottom)
{
    if (!destination || !source || source->IsEmpty() || !source->Bits())
        return false;
    const int width = source->GetWidth();
    const int height = source->GetHeight();
    // Together these tests keep the row and column arithmetic below inside the source's pixels.
    if (left < 0 || left > right || right > width || top < 0 || top > bottom || bottom > height)
        return false;
    // An empty rectangle gives no picture: a DIB has at least one pixel.
    if (left == right || top == bottom)
        return false;
    const int bitCount = source->GetBitCount();
    // Built apart from `destination`, which is replaced only at the end: a failure leaves it
    // untouched, and it may be the same picture as `source`.
    SkinPicture cut;
    if (!cut.Create(right - left, bottom - top, bitCount, 0))
        return false;
    // The source's header fields, then the new size; no colour table.
    win::BITMAPINFOHEADER h = win::LoadBitmapInfoHeader(source->Header());
    h.biWidth = right - left;
    h.biHeight = bottom - top;
    h.biClrUsed = 0;
    h.biClrImportant = 0;
    // The cut has no room for bit-field masks, and a header still naming them would make
    // TableBytes count 12 bytes more before the rows.
    h.biCompression = win::BI_RGB;
    h.biSizeImage = uint32_t(cut.Stride() * h.biHeight);
    win::StoreBitmapInfoHeader(h, cut.Header());
    // Both pictures are bottom-up: the first destination row is source row
    // (height - destination height - top), counted from the bottom. The
    // column offset and row bytes are rounded down to whole bytes, so depths
    // below 8 bits copy only byte-aligned rectangles exactly.
    const int64_t sourceStride = source->Stride();
    const int64_t destinationStride = cut.Stride();
    // For a source 100 high and a cut from top 10 to bottom 30, this is 100 - 20 - 10 = 70: rows
    // 70 to 89 counted from the bottom are copied.
    const int64_t firstRow = height - h.biHeight - top;
    const size_t rowBytes = size_t(int64_t(h.biWidth) * bitCount / 8);
    // A left edge of 3 gives byte 9 at 24 bits, but byte 1 at 4 bits (12 / 8 rounded down).
    const size_t columnByte = size_t(int64_t(left) * bitCount / 8);
    for (int32_t row = 0; row < h.biHeight; ++row)
        std::memcpy(cut.Bits() + row * destinationStride, source->Bits() + (firstRow + row) * sourceStride + columnByte,
                    rowBytes);
    *destination = std::move(cut);
    return true;
}

std::filesystem::path ResolveProgramFile(const std::string& relativeName)
{
    std::string name = relativeName;
    std::replace(name.begin(), name.end(), '\\', '/');
    std::filesystem::path path = ProgramFolder();
    std::filesystem::path relative(name);
    for (const auto& part : relative) {
        // Appending "/" would replace the whole path with the root, so a leading separator is
        // skipped and the name stays relative to the program folder.
        if (part.empty() || part == "/")
            continue;
        std::filesystem::path exact = path / part;
        std::error_code ec;
        // The exact name is tried first; the folder is searched only when that fails, and its
        // first match without regard to case is taken.
        if (std::filesystem::exists(exact, ec)) {
            path = exact;
            continue;
        }
        std::filesystem::path found;
        for (auto it = std::filesystem::directory_iterator(path, ec); !ec && it != std::filesystem::directory_iterator();
             it.increment(ec)) {
            if (EqualNoCase(it->path().filename().string(), part.string())) {
                found = it->path();
                break;
            }
        }
        // A part found in neither way is added as written, so the result still names the missing
        // file, for instance in LoadBitmapFile's message.
        path = found.empty() ? exact : found;
    }
    return path;
}

bool LoadBitmapFile(const std::string& name, std::unique_ptr<SkinPicture>& picture, bool relativeToProgram)
{
    picture = std::make_unique<SkinPicture>();
    std::filesystem::path path = relativeToProgram ? ResolveProgramFile(name) : std::filesystem::path(name);
    // Opened only to tell a missing file, which gets the message, from one that opens but cannot
    // be decoded, which fails silently.
    std::ifstream probe(path, std::ios::binary);
    if (!probe) {
        ShowMissingFile(path.string());
        return false;
    }
    return ReadBmpPicture(*picture, path);
}

std::shared_ptr<const SkinPicture> LoadSharedBitmapFile(const std::string& name, bool relativeToProgram)
{
    struct Shared {
        uintmax_t size = 0;
        std::filesystem::file_time_type time;
        // Weak, so the table never keeps a picture in memory; it lives as long as its holders.
        std::weak_ptr<const SkinPicture> picture;
    };
    static std::mutex lock;
    static std::map<std::string, Shared> shared;
    std::filesystem::path const path = relativeToProgram ? ResolveProgramFile(name) : std::filesystem::path(name);
    std::error_code sizeError, timeError;
    // Size and time are taken before the file is read. If it changes meanwhile, the entry carries
    // the older values and the next call reads the file again.
    uintmax_t const size = std::filesystem::file_size(path, sizeError);
    std::filesystem::file_time_type const time = std::filesystem::last_write_time(path, timeError);
    // Without both values a change could not be noticed, so such a file is neither looked up nor
    // entered.
    bool const known = !sizeError && !timeError;
    // Held until the return, so two threads asking for the same file do not both read it.
    std::lock_guard const hold(lock);
    if (known) {
        auto const it = shared.find(path.string());
        if (it != shared.end() && it->second.size == size && it->second.time == time)
            if (std::shared_ptr<const SkinPicture> held = it->second.picture.lock())
                return held;
    }
    std::unique_ptr<SkinPicture> picture;
    // The path is already resolved, hence false for `relativeToProgram`.
    if (!LoadBitmapFile(path.string(), picture, false) || !picture)
        return nullptr;
    std::shared_ptr<const SkinPicture> read(std::move(picture));
    if (known)
        shared[path.string()] = Shared { size, time, read };
    return read;
}

}  // namespace vistrel
