/*
 * Keeps the library's one shared state and does the work behind the exports: finding discs and
 * chapters by handle, asking the program for facts through its callbacks, and converting chapters
 * and disc projects to and from their stored form. Callbacks are reached through the program's
 * link, so they need that link and the callback table to be set first. The query functions fill
 * their result only after the program reports success. A disc project is a text file with a header
 * line and key=value lines, replaced as a whole when saved.
 */
#include "publishing/disclib/DiscModel.h"

#include "platform/TemporaryNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace qldisc {

// Built on the first call and shared by all callers, so a change made through one reference is
// seen through the others.
Library& Lib()
{
    static Library library;
    return library;
}

Disc* FindDisc(int32_t handle)
{
    auto found = Lib().discs.find(handle);
    return found == Lib().discs.end() ? nullptr : &found->second;
}

ChapterData* FindChapterData(uint32_t handle)
{
    auto found = Lib().chapters.find(handle);
    return found == Lib().chapters.end() ? nullptr : &found->second;
}

// Gives null, instead of calling through a null pointer, while no resolve function is set.
void* Resolve(DiscHandle32 handle)
{
    return Lib().link.resolve && handle ? Lib().link.resolve(handle) : nullptr;
}

// 96000 units of 1/48000 s give 2.0. Other units count project samples, whose rate is not known
// here, and give 0.
double SecondsOf(const DiscTime& time) { return time.unit == 0 ? double(time.value) / 48000.0 : 0.0; }

bool QueryMovie(void* project, MovieFacts& facts)
{
    auto info = Callback<DiscProjectInfoFn>(kDiscCbProjectInfo);
    if (!info)
        return false;
    // The record is zeroed and its size set before the call, as the exchanged records start with
    // their own size.
    DiscProjectInfoRecord record {};
    record.size = sizeof record;
    if (info(project, &record) != 0)
        return false;
    record.title[sizeof record.title - 1] = 0;
    facts.title = record.title;
    facts.chapters = record.chapterCount;
    facts.seconds = SecondsOf(record.length);
    return true;
}

bool QueryChapter(void* project, int32_t index, ChapterFacts& facts)
{
    auto get = Callback<DiscChapterFn>(kDiscCbGetChapter);
    if (!get)
        return false;
    DiscChapterInfo info {};
    info.size = sizeof info;
    if (get(project, index, &info) != 0)
        return false;
    info.name[sizeof info.name - 1] = 0;
    facts.name = info.name;
    facts.start = SecondsOf(info.position);
    facts.length = SecondsOf(info.length);
    auto data = Callback<DiscGetChapterDataFn>(kDiscCbGetChapterData);
    // Without this callback the chapter counts as having no data (0), and the query still
    // succeeds.
    facts.data = data ? data(project, index) : 0;
    return true;
}

// Bytes that were loaded are returned exactly as they came and take precedence over `menuText`;
// code that changes the text must also empty `loaded`, or the change is not saved.
std::vector<uint8_t> SerializeChapter(const ChapterData& data)
{
    if (!data.loaded.empty())
        return data.loaded;
    std::vector<uint8_t> bytes { 'Q', 'L', 'C', '1' };
    uint32_t const size = uint32_t(data.menuText.size());
    // The length goes lowest byte first on any machine: 300 becomes 2C 01 00 00.
    for (int i = 0; i < 4; ++i)
        bytes.push_back(uint8_t(size >> (8 * i)));
    bytes.insert(bytes.end(), data.menuText.begin(), data.menuText.end());
    return bytes;
}

// Wants the 4-byte mark and the 4-byte length before it reads either; `data` is unchanged when it
// returns false.
bool ParseChapter(const uint8_t* bytes, uint32_t size, ChapterData& data)
{
    if (size < 8 || std::memcmp(bytes, "QLC1", 4) != 0)
        return false;
    uint32_t const length = uint32_t(bytes[4]) | uint32_t(bytes[5]) << 8 | uint32_t(bytes[6]) << 16
        | uint32_t(bytes[7]) << 24;
    // Subtracting from `size`, which is at least 8 here, cannot wrap, while adding 8 to a huge
    // length could. Bytes after the text are ignored.
    if (length > size - 8)
        return false;
    data.menuText.assign(reinterpret_cast<const char*>(bytes + 8), length);
    return true;
}

namespace {

    // Loading compares the whole first line with this, so changing it makes files saved earlier
    // unreadable.
    constexpr const char* kDipHeader = "Vistrel disc project 1";

    /// A path read from a disc project file: one line, no control
    /// characters, a Windows path made native.
    bool CleanPath(QString& path)
    {
        for (QChar c : path)
            if (c.unicode() < 0x20)
                return false;
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        return !path.isEmpty();
    }

    /// The process's file mode mask, read without changing it.
    mode_t CurrentUmask()
    {
        // umask() can only report the mask by setting a new one, so it is read from Linux's
        // process status, where it stands in octal.
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("Umask:", 0) == 0)
                return mode_t(std::strtoul(line.c_str() + 6, nullptr, 8));
        return 022;
    }

    /// Replaces the file at `path` with `bytes`, written into a hidden file
    /// of the program's beside it (".<name>.vistrel-XXXXXX") and renamed
    /// over it once whole and on disk: the earlier file stays whole until
    /// then. An existing file keeps its permission bits.
    bool ReplaceFile(const QString& path, const QByteArray& bytes)
    {
        // The temporary file lies in the target's folder, so the rename stays within one file
        // system, where it replaces the target in one step.
        QFileInfo const target(path);
        QTemporaryFile file(target.path() + QLatin1Char('/')
            + QString::fromStdString(vistrel::TemporaryNameBeside(target.fileName().toStdString(), "XXXXXX")));
        if (!file.open())
            return false;
        QByteArray const name = QFile::encodeName(file.fileName());
        QByteArray const place = QFile::encodeName(path);
        struct stat old { };
        // A new file gets the usual mode: with a mask of 022, 0666 becomes 0644.
        mode_t const mode = ::stat(place.constData(), &old) == 0 && S_ISREG(old.st_mode) ? old.st_mode & 07777
                                                                                       : 0666 & ~CurrentUmask();
        // Owner-only (as the start-up sweep takes a left temporary) until
        // the last moment: the flush, which may take long, comes first.
        if (file.write(bytes) != bytes.size() || !file.flush() || ::fsync(file.handle()) != 0
            || ::fchmod(file.handle(), mode) != 0)
            return false;
        file.close();
        // On failure automatic removal is still on, so the hidden file goes when `file` is
        // destroyed.
        if (std::rename(name.constData(), place.constData()) != 0)
            return false;
        file.setAutoRemove(false);
        return true;
    }

} // namespace

bool SaveDiscFile(const Disc& disc, const std::string& path)
{
    auto save = Callback<DiscSaveProjectFn>(kDiscCbSaveProject);
    QByteArray text;
    QTextStream out(&text);
    out << kDipHeader << "\n";
    out << "name=" << QString::fromStdString(disc.name) << "\n";
    out << "norm=" << disc.tvNorm << "\n";
    out << "type=" << disc.type << "\n";
    for (void* movie : disc.movies) {
        char moviePath[260] = {};
        if (!save || save(movie, moviePath) != 0 || !moviePath[0])
            continue;
        // Ends the path even if the callback filled all 260 bytes.
        moviePath[sizeof moviePath - 1] = 0;
        out << "movie=" << QString::fromUtf8(moviePath) << "\n";
    }
    // The stream buffers its output; without the flush `text` could lack the end.
    out.flush();
    return ReplaceFile(QString::fromStdString(path), text);
}

// Adds to the disc: movies already on it stay, and those the program cannot open are left out
// without failing the load. `chosenPath` is only passed on to the program as the reference path.
bool LoadDiscFile(Disc& disc, const std::string& path, const std::string& chosenPath)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&file);
    // A wrong header ends the load before anything in `disc` has changed.
    if (in.readLine() != QLatin1String(kDipHeader))
        return false;
    auto open = Callback<DiscOpenSlideshowFn>(kDiscCbOpenSlideshow);
    while (!in.atEnd()) {
        QString const line = in.readLine();
        // Splits at the first equals sign, so "name=a=b" gives the value "a=b"; lines with no key
        // are skipped.
        qsizetype const equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        QString const key = line.left(equals);
        QString value = line.mid(equals + 1);
        if (key == QLatin1String("name"))
            disc.name = value.left(63).toStdString();
        else if (key == QLatin1String("norm"))
            disc.tvNorm = value.toInt() == 1 ? 1 : 0;
        else if (key == QLatin1String("type"))
            disc.type = std::clamp(value.toInt(), 0, 2);
        else if (key == QLatin1String("movie") && open && CleanPath(value)) {
            // A relative path is taken from the project file's folder.
            if (QFileInfo(value).isRelative())
                value = QFileInfo(QString::fromStdString(path)).dir().filePath(value);
            QByteArray const moviePath = value.toUtf8();
            if (void* movie = open(moviePath.constData(), 0, chosenPath.c_str()))
                disc.movies.push_back(movie);
        }
    }
    return true;
}

} // namespace qldisc
