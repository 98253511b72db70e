#include "publishing/disclib/DiscImageMaker.h"

#include "publishing/disclib/DiscMenus.h"
#include "platform/TemporaryNames.h"
#include "platform/WorkFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QXmlStreamWriter>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace qldisc {

namespace {

    constexpr int kToolTimeoutMs = 10 * 60 * 1000;

    struct ToolRun {
        bool ok = false;
        QString output;
    };

    /// Runs `program` (found on PATH) with `arguments`; stdin and stdout
    /// from and to files when given.
    ToolRun RunTool(const QString& program, const QStringList& arguments, std::string& message,
        const QString& inputFile = {}, const QString& outputFile = {})
    {
        ToolRun run;
        QString const path = QStandardPaths::findExecutable(program);
        if (path.isEmpty()) {
            message = program.toStdString() + " is not installed.";
            return run;
        }
        QProcess process;
        if (!inputFile.isEmpty())
            process.setStandardInputFile(inputFile);
        if (!outputFile.isEmpty())
            process.setStandardOutputFile(outputFile);
        else
            process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(path, arguments);
        if (!process.waitForStarted(30000)) {
            message = program.toStdString() + " could not be started.";
            return run;
        }
        if (!process.waitForFinished(kToolTimeoutMs)) {
            process.kill();
            process.waitForFinished(5000);
            message = program.toStdString() + " did not finish in time.";
            return run;
        }
        run.output = QString::fromLocal8Bit(process.readAll());
        if (!outputFile.isEmpty())
            run.output += QString::fromLocal8Bit(process.readAllStandardError());
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            message = program.toStdString() + " failed: " + run.output.trimmed().right(600).toStdString();
            return run;
        }
        run.ok = true;
        return run;
    }

    /// The picture of a movie at `seconds` as the program draws it into a
    /// bitmap of `size`; a null image when it draws none.
    QImage MovieThumbnail(void* movie, QSize size, double seconds = 0.0)
    {
        auto render = Callback<DiscRenderFrameFn>(kDiscCbRenderFrame);
        if (!render)
            return {};
        int32_t const width = size.width(), height = size.height();
        int32_t const stride = (width * 3 + 3) & ~3;
        std::vector<uint8_t> header(40, 0), bits(size_t(stride) * size_t(height), 0);
        auto put = [](uint8_t* at, uint32_t value, int bytes) {
            for (int i = 0; i < bytes; ++i)
                at[i] = uint8_t(value >> (8 * i));
        };
        put(&header[0], 40, 4);
        put(&header[4], uint32_t(width), 4);
        put(&header[8], uint32_t(height), 4);
        put(&header[12], 1, 2);
        put(&header[14], 24, 2);
        put(&header[20], uint32_t(bits.size()), 4);
        // The request: the rectangle, the time (in 1/48000 s) and the
        // bitmap it is drawn into.
        uint8_t request[48] = {};
        put(request + 12, uint32_t(width), 4);
        put(request + 16, uint32_t(height), 4);
        DiscTime const time { 0, 0, std::llround(seconds * 48000.0) };
        std::memcpy(request + 24, &time, sizeof time);
        DiscHandle32 const headerHandle = Lib().link.hold(header.data());
        DiscHandle32 const bitsHandle = Lib().link.hold(bits.data());
        put(request + 40, headerHandle, 4);
        put(request + 44, bitsHandle, 4);
        int32_t const result = render(movie, request);
        Lib().link.release(headerHandle);
        Lib().link.release(bitsHandle);
        if (result != 0)
            return {};
        QImage image(size, QImage::Format_RGB888);
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* in = bits.data() + size_t(height - 1 - y) * size_t(stride);
            uchar* out = image.scanLine(y);
            for (int32_t x = 0; x < width; ++x) {
                out[3 * x] = in[3 * x + 2];
                out[3 * x + 1] = in[3 * x + 1];
                out[3 * x + 2] = in[3 * x];
            }
        }
        return image;
    }

    /// The picture as the program takes it: a 40-byte header, then the
    /// rows bottom first, 24 bits, each padded to 4 bytes.
    std::vector<uint8_t> PackedPicture(const QImage& source)
    {
        QImage const image = source.convertToFormat(QImage::Format_RGB888);
        int32_t const width = image.width(), height = image.height();
        int32_t const stride = (width * 3 + 3) & ~3;
        std::vector<uint8_t> block(40 + size_t(stride) * height, 0);
        auto put = [&block](size_t offset, uint32_t value, int bytes) {
            for (int i = 0; i < bytes; ++i)
                block[offset + i] = uint8_t(value >> (8 * i));
        };
        put(0, 40, 4);
        put(4, uint32_t(width), 4);
        put(8, uint32_t(height), 4);
        put(12, 1, 2);
        put(14, 24, 2);
        put(20, uint32_t(stride * height), 4);
        for (int32_t y = 0; y < height; ++y) {
            const uchar* row = image.constScanLine(height - 1 - y);
            uint8_t* out = block.data() + 40 + size_t(y) * stride;
            for (int32_t x = 0; x < width; ++x) {
                out[3 * x] = row[3 * x + 2];
                out[3 * x + 1] = row[3 * x + 1];
                out[3 * x + 2] = row[3 * x];
            }
        }
        return block;
    }

    bool EncodeMenuClip(const Disc& disc, const QImage& picture, const QString& path, std::string& message)
    {
        auto encode = Callback<DiscEncodeStillClipFn>(kDiscCbEncodeStillClip);
        if (!encode) {
            message = "The program cannot make still clips.";
            return false;
        }
        std::vector<uint8_t> block = PackedPicture(picture);
        char name[260] = {};
        QByteArray const utf8 = path.toUtf8();
        if (utf8.size() >= qsizetype(sizeof name)) {
            message = "The temporary folder's path is too long.";
            return false;
        }
        std::memcpy(name, utf8.constData(), size_t(utf8.size()));
        DiscHandle32 const pictureHandle = Lib().link.hold(block.data());
        DiscHandle32 const nameHandle = Lib().link.hold(name);
        // Half a second of the menu picture (with its silent sound the clip
        // is multiplexed for DVD); the menu stays on its last frame.
        int32_t const failed = encode(pictureHandle, uint32_t(disc.type), 0, 0, 0, 0, uint32_t(disc.tvNorm),
            0, 0, nameHandle, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 500, 0, 0, 0);
        Lib().link.release(pictureHandle);
        Lib().link.release(nameHandle);
        if (failed) {
            message = "The menu could not be encoded.";
            return false;
        }
        return true;
    }

    bool WriteText(const QString& path, const QByteArray& text)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    }

    /// A chapter as the disc shows it: the first frame at or after its
    /// start (where the program's movie opens a group of pictures for it),
    /// and the text of its button.
    struct DiscChapter {
        int64_t frame = 0;
        QString text;
    };

    struct DiscMovie {
        MovieFacts facts;
        std::vector<DiscChapter> chapters;
    };

    /// The frame rate of a TV norm as a fraction.
    struct FrameRate {
        int64_t num;
        int64_t den;
    };
    FrameRate RateOfNorm(int32_t tvNorm)
    {
        return tvNorm == 1 ? FrameRate { 30000, 1001 } : FrameRate { 25, 1 };
    }

    DiscMovie ReadMovie(void* movie, FrameRate rate)
    {
        DiscMovie read;
        QueryMovie(movie, read.facts);
        for (int32_t c = 0; c < read.facts.chapters; ++c) {
            ChapterFacts chapter;
            if (!QueryChapter(movie, c, chapter) || chapter.start >= read.facts.seconds)
                continue;
            DiscChapter shown;
            // The start is a little early at most (whole 1/48000 s), never late.
            shown.frame = int64_t(std::ceil(chapter.start * double(rate.num) / double(rate.den) - 1e-6));
            if (ChapterData* data = FindChapterData(chapter.data))
                shown.text = QString::fromStdString(data->menuText).trimmed();
            if (shown.text.isEmpty())
                shown.text = QString::fromStdString(chapter.name).trimmed();
            if (shown.text.isEmpty())
                shown.text = QStringLiteral("Chapter %1").arg(c + 1);
            if (!read.chapters.empty() && read.chapters.back().frame >= shown.frame)
                continue;
            read.chapters.push_back(shown);
        }
        if (read.chapters.empty() || read.chapters.front().frame != 0)
            read.chapters.insert(read.chapters.begin(), DiscChapter { 0, QStringLiteral("Chapter 1") });
        return read;
    }

    /// The time of a frame for dvdauthor, rounded up to the millisecond:
    /// it starts the chapter at the navigation unit nearest that time, the
    /// one the movie begins on the chapter's first frame.
    QString FrameTimecode(int64_t frame, FrameRate rate)
    {
        int64_t const ms = (frame * 1000 * rate.den + rate.num - 1) / rate.num;
        return QString::asprintf("%lld:%02lld:%02lld.%03lld", (long long)(ms / 3600000),
            (long long)(ms / 60000 % 60), (long long)(ms / 1000 % 60), (long long)(ms % 1000));
    }

    /// Encodes `menu` as a still clip with its buttons multiplexed in
    /// (spumux) at `path`.
    bool MakeMenuClip(const Disc& disc, const DiscMenu& menu, const QString& work, const QString& name,
        const QString& path, std::string& message)
    {
        QString const format = disc.tvNorm == 1 ? QStringLiteral("ntsc") : QStringLiteral("pal");
        QString const clip = QDir(work).filePath(name + QStringLiteral("-still.mpg"));
        if (!EncodeMenuClip(disc, DrawDiscMenu(menu), clip, message))
            return false;
        QString const highlight = QDir(work).filePath(name + QStringLiteral("-highlight.png"));
        QString const select = QDir(work).filePath(name + QStringLiteral("-select.png"));
        if (!MenuHighlight(menu, qRgb(255, 220, 64)).save(highlight, "PNG")
            || !MenuHighlight(menu, qRgb(255, 96, 64)).save(select, "PNG")) {
            message = "The menu highlight could not be written.";
            return false;
        }
        QString const spuFile = QDir(work).filePath(name + QStringLiteral(".xml"));
        if (!WriteText(spuFile, MenuSubpictureXml(menu, format, highlight, select))) {
            message = "The menu description could not be written.";
            return false;
        }
        return RunTool(QStringLiteral("spumux"), { QStringLiteral("-m"), QStringLiteral("dvd"), spuFile },
            message, clip, path)
            .ok;
    }

    /// A menu's program chain for dvdauthor: its buttons' commands and its
    /// still clip, shown until a button is chosen.
    void WriteMenuPgc(QXmlStreamWriter& xml, const DiscMenu& menu, const QString& entry, const QString& clip)
    {
        xml.writeStartElement(QStringLiteral("pgc"));
        if (!entry.isEmpty())
            xml.writeAttribute(QStringLiteral("entry"), entry);
        size_t number = 0;
        for (const std::vector<MenuButton>* buttons : { &menu.items, &menu.row })
            for (const MenuButton& button : *buttons) {
                xml.writeStartElement(QStringLiteral("button"));
                xml.writeAttribute(QStringLiteral("name"), QStringLiteral("b%1").arg(++number));
                xml.writeCharacters(button.command);
                xml.writeEndElement();
            }
        xml.writeEmptyElement(QStringLiteral("vob"));
        xml.writeAttribute(QStringLiteral("file"), clip);
        xml.writeAttribute(QStringLiteral("pause"), QStringLiteral("inf"));
        xml.writeEndElement();
    }

    /// The pages of a movie's chapter menu: its chapters' buttons (each
    /// plays the movie from that chapter), and below them the way back to
    /// the disc's menu and to the pages before and after.
    std::vector<DiscMenu> ChapterMenus(const Disc& disc, void* movie, const DiscMovie& read)
    {
        QSize const frame = MenuFrameSize(disc.tvNorm);
        FrameRate const rate = RateOfNorm(disc.tvNorm);
        size_t const perPage = size_t(ChapterButtonsPerPage(frame));
        size_t const pages = (read.chapters.size() + perPage - 1) / perPage;
        std::vector<DiscMenu> menus;
        for (size_t page = 0; page < pages; ++page) {
            DiscMenu menu;
            menu.size = frame;
            menu.heading = QString::fromStdString(read.facts.title);
            if (pages > 1)
                menu.heading += QStringLiteral(" (%1/%2)").arg(page + 1).arg(pages);
            for (size_t c = page * perPage; c < std::min(read.chapters.size(), (page + 1) * perPage); ++c) {
                // The picture a little into the chapter's first frame.
                double const seconds
                    = (double(read.chapters[c].frame) + 0.25) * double(rate.den) / double(rate.num);
                menu.items.push_back(
                    { read.chapters[c].text, MovieThumbnail(movie, MenuButtonPictureSize(), seconds),
                        QStringLiteral("jump title 1 chapter %1;").arg(c + 1) });
            }
            if (page > 0)
                menu.row.push_back(
                    { QStringLiteral("Previous"), {}, QStringLiteral("jump menu %1;").arg(page) });
            menu.row.push_back({ QStringLiteral("Main menu"), {}, QStringLiteral("jump vmgm menu 1;") });
            if (page + 1 < pages)
                menu.row.push_back(
                    { QStringLiteral("Next"), {}, QStringLiteral("jump menu %1;").arg(page + 2) });
            menus.push_back(std::move(menu));
        }
        return menus;
    }

    /// A new, empty file beside `target` under a hidden unique name with the
    /// program's marker (".<name>.vistrel-XXXXXX"), mode 0600, where a tool
    /// writes what becomes `target` once it is whole; removed with the object
    /// unless it was put in place.
    class ImageBeside {
    public:
        // mkostemp, not QTemporaryFile: that one makes an unnamed file and
        // names it with a hard link, which a FAT or exFAT folder refuses.
        explicit ImageBeside(const QString& target)
        {
            QByteArray name = QFile::encodeName(QFileInfo(target).path() + QLatin1Char('/')
                + QString::fromStdString(
                    vistrel::TemporaryNameBeside(QFileInfo(target).fileName().toStdString(), "XXXXXX")));
            int const fd = ::mkostemp(name.data(), O_CLOEXEC);
            if (fd >= 0) {
                ::close(fd);
                m_path = QFile::decodeName(name);
            }
        }
        ~ImageBeside()
        {
            if (!m_path.isEmpty() && !m_placed)
                ::unlink(QFile::encodeName(m_path).constData());
        }
        ImageBeside(const ImageBeside&) = delete;
        ImageBeside& operator=(const ImageBeside&) = delete;
        bool Made() const { return !m_path.isEmpty(); }
        QString Path() const { return m_path; }
        /// Flushes the written file to disk.
        bool Flush()
        {
            QFile written(Path());
            bool const ok = written.open(QIODevice::ReadWrite) && ::fsync(written.handle()) == 0;
            written.close();
            return ok;
        }
        /// Flushes the written file to disk and renames it over `target`
        /// (the earlier file stays whole until that moment), which is then
        /// made readable to others. Until the rename it stays owner-only, as
        /// the start-up sweep takes what a killed making leaves.
        bool Publish(const QString& target)
        {
            if (!Flush() || std::rename(QFile::encodeName(Path()).constData(), QFile::encodeName(target).constData()) != 0)
                return false;
            m_placed = true;
            MakeReadable(target);
            return true;
        }
        /// The file was renamed away by the caller.
        void Placed() { m_placed = true; }

        /// A file of the user's, readable as the tool's own output was.
        static void MakeReadable(const QString& path)
        {
            ::chmod(QFile::encodeName(path).constData(), 0644);
        }

    private:
        QString m_path;
        bool m_placed = false;
    };

    /// Where a video CD's files go: beside the work folder `work`, which
    /// notes each file it puts there under a name of its own before the file
    /// is made (WorkFolders.h). A making killed before the cue sheet `cue`
    /// names such a file leaves it, and the start-up sweep removes it with
    /// the work folder.
    class FilesBeside {
    public:
        FilesBeside(const QString& work, const QString& cue)
            : m_work(QFile::encodeName(work).toStdString())
            , m_cue(QFileInfo(cue).fileName().toStdString())
            // Noted only where the sweep finds them: beside the work folder.
            , m_beside(QFileInfo(QFileInfo(work).absolutePath()).canonicalFilePath()
                  == QFileInfo(QFileInfo(cue).absolutePath()).canonicalFilePath())
        {
        }
        /// Notes `path`, about to be made; false when the note failed.
        bool Note(const QString& path) const
        {
            return !m_beside || vistrel::NoteBesideWorkFolder(m_work, QFileInfo(path).fileName().toStdString(), m_cue);
        }
        /// Takes back the note of `path` (another file had the name).
        void Forget(const QString& path) const
        {
            if (m_beside)
                vistrel::NoteBesideWorkFolder(m_work, QFileInfo(path).fileName().toStdString(), {});
        }

    private:
        std::string m_work;
        std::string m_cue;
        bool m_beside;
    };

    bool Exists(const QString& path)
    {
        struct stat facts { };
        return ::lstat(QFile::encodeName(path).constData(), &facts) == 0 || errno != ENOENT;
    }

    /// Puts the written file `hidden` in place under a name of its own,
    /// "<base>.XXXXXX.<extension>" beside it, that no file had (never over
    /// another): the name is noted, then taken (made exclusively), then the
    /// file renamed onto it, which needs no hard links. The file is readable to others once
    /// there. That name, or empty on failure.
    QString PlaceUnderOwnName(ImageBeside& hidden, const FilesBeside& notes, const QString& base, const QString& extension)
    {
        if (!hidden.Flush())
            return {};
        QString const folder = QFileInfo(hidden.Path()).path() + QLatin1Char('/');
        for (int attempt = 0; attempt < 100; ++attempt) {
            QString const own = folder + base + QLatin1Char('.') + QString::fromStdString(vistrel::RandomWorkLetters())
                + QLatin1Char('.') + extension;
            QByteArray const name = QFile::encodeName(own);
            if (Exists(own))
                continue;
            if (!notes.Note(own))
                return {};
            int const fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0) {
                notes.Forget(own);
                if (errno == EEXIST)
                    continue;
                return {};
            }
            ::close(fd);
            if (std::rename(QFile::encodeName(hidden.Path()).constData(), name.constData()) != 0) {
                ::unlink(name.constData());
                return {};
            }
            hidden.Placed();
            ImageBeside::MakeReadable(own);
            return own;
        }
        return {};
    }

    /// Copies the file `from` into a new file `to`, made owner-only and
    /// exclusively, flushed to disk. False (and no `to`) on failure.
    bool CopyIntoNewFile(const QString& from, const QString& to)
    {
        QFile source(from);
        QByteArray const name = QFile::encodeName(to);
        int const fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        bool ok = source.open(QIODevice::ReadOnly);
        while (ok) {
            QByteArray const block = source.read(1 << 20);
            if (block.isEmpty()) {
                ok = source.error() == QFileDevice::NoError;
                break;
            }
            for (qsizetype done = 0; ok && done < block.size();) {
                ssize_t const n = ::write(fd, block.constData() + done, size_t(block.size() - done));
                ok = n > 0 || (n < 0 && errno == EINTR);
                done += n > 0 ? n : 0;
            }
        }
        ok = ok && ::fsync(fd) == 0;
        ok = ::close(fd) == 0 && ok;
        if (!ok)
            ::unlink(name.constData());
        return ok;
    }

    /// Gives the file `image` the name `place` as well, put in place by a
    /// rename from a hidden name beside it, noted first: a hard link, or a
    /// copy where the file system has none (a FAT or exFAT stick).
    bool AlsoAt(const QString& image, const QString& place, const FilesBeside& notes)
    {
        QString const folder = QFileInfo(place).path() + QLatin1Char('/');
        for (int attempt = 0; attempt < 100; ++attempt) {
            QString const second = folder
                + QString::fromStdString(vistrel::TemporaryNameBeside(
                    QFileInfo(place).fileName().toStdString(), vistrel::RandomWorkLetters()));
            QByteArray const name = QFile::encodeName(second);
            if (Exists(second))
                continue;
            if (!notes.Note(second))
                return false;
            if (::link(QFile::encodeName(image).constData(), name.constData()) != 0) {
                if (errno == EEXIST) {
                    notes.Forget(second);
                    continue;
                }
                if (!CopyIntoNewFile(image, second))
                    return false;
            }
            if (std::rename(name.constData(), QFile::encodeName(place).constData()) != 0) {
                ::unlink(name.constData());
                return false;
            }
            ImageBeside::MakeReadable(place);
            return true;
        }
        return false;
    }

    /// The cue sheet of a video CD's image at `image`: "<base>.cue" beside.
    QString CueSheetPath(const QString& image)
    {
        return QFileInfo(image).path() + QLatin1Char('/') + QFileInfo(image).completeBaseName() + QStringLiteral(".cue");
    }

    /// The file the cue sheet at `cue` names (its first FILE line), as a
    /// full path; empty when there is no such sheet or line.
    QString ImageOfCue(const QString& cue)
    {
        QFile sheet(cue);
        if (!sheet.open(QIODevice::ReadOnly))
            return {};
        static QRegularExpression const file(QStringLiteral("^\\s*FILE\\s+\"([^\"]+)\""),
            QRegularExpression::MultilineOption);
        QRegularExpressionMatch const match = file.match(QString::fromLocal8Bit(sheet.read(64 * 1024)));
        if (!match.hasMatch())
            return {};
        return QFileInfo(QFileInfo(cue).dir(), match.captured(1)).absoluteFilePath();
    }

    // The disc: the menu of the movies in the video manager, and a title
    // set for each movie holding the movie as its title and its chapter
    // menu's pages as its menus.
    bool MakeDvd(const Disc& disc, const QString& work, const QString& image, std::string& message)
    {
        QString const format = disc.tvNorm == 1 ? QStringLiteral("ntsc") : QStringLiteral("pal");
        FrameRate const rate = RateOfNorm(disc.tvNorm);
        std::vector<QString> movieFiles;
        std::vector<DiscMovie> movies;
        for (size_t i = 0; i < disc.movies.size(); ++i) {
            QString const file = QDir(work).filePath(QStringLiteral("movie%1.mpg").arg(i + 1));
            QByteArray const utf8 = file.toUtf8();
            movies.push_back(ReadMovie(disc.movies[i], rate));
            if (!Lib().link.exportMovie
                || Lib().link.exportMovie(disc.movies[i], utf8.constData(), disc.writer, disc.type) != 0
                || !QFileInfo::exists(file)) {
                message = "The movie \"" + movies.back().facts.title + "\" could not be exported.";
                return false;
            }
            movieFiles.push_back(file);
        }

        DiscMenu mainMenu;
        mainMenu.size = MenuFrameSize(disc.tvNorm);
        mainMenu.heading = QString::fromStdString(disc.name);
        for (size_t i = 0; i < disc.movies.size(); ++i)
            mainMenu.items.push_back({ QString::fromStdString(movies[i].facts.title),
                MovieThumbnail(disc.movies[i], MenuButtonPictureSize()),
                QStringLiteral("jump titleset %1 menu;").arg(i + 1) });
        QString const mainClip = QDir(work).filePath(QStringLiteral("menu.mpg"));
        if (!MakeMenuClip(disc, mainMenu, work, QStringLiteral("menu"), mainClip, message))
            return false;

        QString const dvdFolder = QDir(work).filePath(QStringLiteral("dvd"));
        QByteArray authorXml;
        QXmlStreamWriter xml(&authorXml);
        xml.setAutoFormatting(true);
        xml.writeStartDocument();
        xml.writeStartElement(QStringLiteral("dvdauthor"));
        xml.writeAttribute(QStringLiteral("dest"), dvdFolder);
        xml.writeStartElement(QStringLiteral("vmgm"));
        xml.writeStartElement(QStringLiteral("menus"));
        xml.writeEmptyElement(QStringLiteral("video"));
        xml.writeAttribute(QStringLiteral("format"), format);
        WriteMenuPgc(xml, mainMenu, QStringLiteral("title"), mainClip);
        xml.writeEndElement(); // menus
        xml.writeEndElement(); // vmgm
        for (size_t i = 0; i < disc.movies.size(); ++i) {
            xml.writeStartElement(QStringLiteral("titleset"));
            xml.writeStartElement(QStringLiteral("menus"));
            xml.writeEmptyElement(QStringLiteral("video"));
            xml.writeAttribute(QStringLiteral("format"), format);
            std::vector<DiscMenu> const pages = ChapterMenus(disc, disc.movies[i], movies[i]);
            for (size_t page = 0; page < pages.size(); ++page) {
                QString const name = QStringLiteral("chapters%1-%2").arg(i + 1).arg(page + 1);
                QString const clip = QDir(work).filePath(name + QStringLiteral(".mpg"));
                if (!MakeMenuClip(disc, pages[page], work, name, clip, message))
                    return false;
                WriteMenuPgc(xml, pages[page], page == 0 ? QStringLiteral("root") : QString(), clip);
            }
            xml.writeEndElement(); // menus
            xml.writeStartElement(QStringLiteral("titles"));
            xml.writeEmptyElement(QStringLiteral("video"));
            xml.writeAttribute(QStringLiteral("format"), format);
            QStringList starts;
            for (const DiscChapter& chapter : movies[i].chapters)
                starts << FrameTimecode(chapter.frame, rate);
            xml.writeStartElement(QStringLiteral("pgc"));
            xml.writeEmptyElement(QStringLiteral("vob"));
            xml.writeAttribute(QStringLiteral("file"), movieFiles[i]);
            xml.writeAttribute(QStringLiteral("chapters"), starts.join(QLatin1Char(',')));
            xml.writeTextElement(QStringLiteral("post"), QStringLiteral("call vmgm menu 1;"));
            xml.writeEndElement(); // pgc
            xml.writeEndElement(); // titles
            xml.writeEndElement(); // titleset
        }
        xml.writeEndDocument();
        QString const authorFile = QDir(work).filePath(QStringLiteral("dvdauthor.xml"));
        if (!WriteText(authorFile, authorXml)) {
            message = "The disc description could not be written.";
            return false;
        }
        if (!RunTool(QStringLiteral("dvdauthor"), { QStringLiteral("-x"), authorFile }, message).ok)
            return false;
        QString label = QString::fromStdString(disc.name).toUpper();
        label.replace(QRegularExpression(QStringLiteral("[^A-Z0-9_]")), QStringLiteral("_"));
        if (label.isEmpty())
            label = QStringLiteral("VIDEO_DISC");
        // The image is written beside the earlier one, which stays whole
        // until the new one is complete.
        ImageBeside written(image);
        if (!written.Made()) {
            message = "The disc image could not be written beside " + image.toStdString() + ".";
            return false;
        }
        // A DVD player, and libdvdread, find the DVD-Video files through the
        // image's UDF file system, which genisoimage writes beside ISO 9660
        // (xorriso writes no UDF).
        if (!RunTool(QStringLiteral("genisoimage"),
                { QStringLiteral("-quiet"), QStringLiteral("-dvd-video"), QStringLiteral("-udf"), QStringLiteral("-V"),
                    label.left(32), QStringLiteral("-o"), written.Path(), dvdFolder },
                message)
                 .ok)
            return false;
        if (!written.Publish(image)) {
            message = "The disc image could not be put in place at " + image.toStdString() + ".";
            return false;
        }
        return true;
    }

    bool MakeVideoCd(const Disc& disc, const QString& work, const QString& image, std::string& message)
    {
        if (QStandardPaths::findExecutable(QStringLiteral("vcdimager")).isEmpty()) {
            message = "Only DVDs can be made: vcdimager is not installed.";
            return false;
        }
        // The image and its cue sheet are written beside the earlier ones,
        // which stay whole until the new ones are complete.
        QFileInfo const place(image);
        QString const cue = CueSheetPath(image);
        ImageBeside writtenImage(image);
        ImageBeside writtenCue(cue);
        if (!writtenImage.Made() || !writtenCue.Made()) {
            message = "The disc image could not be written beside " + image.toStdString() + ".";
            return false;
        }
        QStringList arguments { QStringLiteral("-t"), disc.type == kDiscTypeVcd ? QStringLiteral("vcd2") : QStringLiteral("svcd"),
            QStringLiteral("-c"), writtenCue.Path(), QStringLiteral("-b"), writtenImage.Path() };
        for (size_t i = 0; i < disc.movies.size(); ++i) {
            QString const file = QDir(work).filePath(QStringLiteral("movie%1.mpg").arg(i + 1));
            QByteArray const utf8 = file.toUtf8();
            if (!Lib().link.exportMovie
                || Lib().link.exportMovie(disc.movies[i], utf8.constData(), disc.writer, disc.type) != 0) {
                message = "A movie could not be exported.";
                return false;
            }
            arguments << file;
        }
        if (!RunTool(QStringLiteral("vcdimager"), arguments, message).ok)
            return false;
        // A reader finds the image through the cue sheet, and takes the
        // two as a pair: the new image goes in under a name of its own,
        // beside the earlier one, and the cue sheet that names it replaces
        // the earlier sheet last. Until then the earlier sheet names the
        // earlier image, whole. Each file put beside under a name of its
        // own is noted in the work folder first: a killed making leaves
        // nothing a later start does not find.
        FilesBeside const notes(work, cue);
        QString const earlier = ImageOfCue(cue);
        // The earlier image under a name of its own goes once no sheet names
        // it: only one of this disc's (its image's name with six letters).
        QFileInfo const old(earlier);
        static QRegularExpression const ownLetters(QStringLiteral("^\\.[A-Za-z0-9]{6}$"));
        QString const between = old.completeBaseName().mid(place.completeBaseName().size());
        bool const earlierOwn = !earlier.isEmpty() && old.path() == place.path() && old.suffix() == place.suffix()
            && old.completeBaseName().startsWith(place.completeBaseName()) && ownLetters.match(between).hasMatch();
        if (earlierOwn && !notes.Note(earlier)) {
            message = "The disc image could not be put in place beside " + image.toStdString() + ".";
            return false;
        }
        QString const own = PlaceUnderOwnName(writtenImage, notes, place.completeBaseName(), place.suffix());
        if (own.isEmpty()) {
            message = "The disc image could not be put in place beside " + image.toStdString() + ".";
            return false;
        }
        QFile sheet(writtenCue.Path());
        if (!sheet.open(QIODevice::ReadOnly)) {
            message = "The cue sheet could not be read back.";
            QFile::remove(own);
            return false;
        }
        QByteArray text = sheet.readAll();
        sheet.close();
        text.replace("\"" + QFile::encodeName(writtenImage.Path()) + "\"", "\"" + QFile::encodeName(own) + "\"");
        // "<base>.bin", the image for readers that take it by the sheet's
        // name (as libcdio's do: "<base>.bin" for "<base>.cue"), is the
        // earlier image until the new sheet is in place: it goes first,
        // so that no such reader pairs the new sheet with the earlier image.
        // (An earlier sheet that names it keeps it.)
        if (earlier != image)
            ::unlink(QFile::encodeName(image).constData());
        if (!WriteText(writtenCue.Path(), text) || !writtenCue.Publish(cue)) {
            message = "The cue sheet could not be put in place at " + cue.toStdString() + ".";
            QFile::remove(own);
            return false;
        }
        if (!AlsoAt(own, image, notes)) {
            message = "The disc image could not be put in place at " + image.toStdString() + ".";
            return false;
        }
        if (earlierOwn && earlier != own)
            QFile::remove(earlier);
        return true;
    }

} // namespace

std::string DiscImagePath(const Disc& disc)
{
    QString name = QString::fromStdString(disc.name).trimmed();
    name.replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|]")), QStringLiteral("_"));
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name = QStringLiteral("disc");
    QString const extension = disc.type == kDiscTypeDvd ? QStringLiteral(".iso") : QStringLiteral(".bin");
    return QDir(QString::fromStdString(Lib().tempFolder)).filePath(name + extension).toStdString();
}

bool MakeDiscImage(const Disc& disc, const std::string& imagePath, std::string& message)
{
    if (disc.movies.empty()) {
        message = "The disc has no movie.";
        return false;
    }
    if (Lib().tempFolder.empty() || !QFileInfo(QString::fromStdString(Lib().tempFolder)).isDir()) {
        message = "The folder for temporary files does not exist.";
        return false;
    }
    // The work files live in a folder of their own that only this user can
    // read (mode 0700), stamped as the program's and listed as open first
    // (WorkFolders.h), that goes afterwards.
    struct WorkFolder {
        std::filesystem::path list;
        std::filesystem::path path;
        ~WorkFolder()
        {
            if (!path.empty())
                vistrel::RemoveWorkFolder(path);
            vistrel::UnlistWorkFolder(list, path);
        }
    } work { Lib().workFolderList, {} };
    work.path = vistrel::MakeWorkFolder(Lib().tempFolder, vistrel::DiscWorkFolderPrefix(),
        [&work](const std::filesystem::path& folder) { return work.list.empty() || vistrel::ListWorkFolder(work.list, folder); });
    if (work.path.empty()) {
        message = "No work folder could be made in the temporary folder.";
        return false;
    }
    QString const workPath = QFile::decodeName(work.path.c_str());
    QString const image = QString::fromStdString(imagePath);
    bool const made = disc.type == kDiscTypeDvd ? MakeDvd(disc, workPath, image, message)
                                                : MakeVideoCd(disc, workPath, image, message);
    if (made)
        message = "The disc image was written to "
            + (disc.type == kDiscTypeDvd ? imagePath : CueSheetPath(image).toStdString()) + ".";
    return made;
}

std::vector<std::string> DiscWriters(std::string& message)
{
    std::vector<std::string> writers;
    ToolRun const run = RunTool(QStringLiteral("xorriso"), { QStringLiteral("-devices") }, message);
    if (!run.ok && !message.empty() && run.output.isEmpty())
        return writers;
    static QRegularExpression const device(QStringLiteral("-dev\\s+'([^']+)'"));
    for (auto match = device.globalMatch(run.output); match.hasNext();)
        writers.push_back(match.next().captured(1).toStdString());
    if (writers.empty())
        message = "No disc writer was found on this computer.";
    else
        message.clear();
    return writers;
}

bool BurnDiscImage(const std::string& drive, const std::string& imagePath, std::string& message)
{
    // A video CD's image is the one its cue sheet names.
    QString const named = QFileInfo(QString::fromStdString(imagePath)).suffix() == QStringLiteral("bin")
        ? ImageOfCue(CueSheetPath(QString::fromStdString(imagePath)))
        : QString();
    std::string const image = named.isEmpty() ? imagePath : named.toStdString();
    if (!QFileInfo::exists(QString::fromStdString(image))) {
        message = "Make the disc image first.";
        return false;
    }
    // The image is written to the disc as it is.
    ToolRun const run = RunTool(QStringLiteral("xorriso"),
        { QStringLiteral("-as"), QStringLiteral("cdrecord"), QStringLiteral("-v"),
            QStringLiteral("dev=") + QString::fromStdString(drive), QStringLiteral("-eject"),
            QString::fromStdString(image) },
        message);
    if (run.ok)
        message = "The disc was written.";
    return run.ok;
}

} // namespace qldisc
