#include "publishing/disclib/DiscImageMaker.h"

#include "publishing/disclib/DiscMenus.h"
#include "platform/TemporaryNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QXmlStreamWriter>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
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
    /// program's marker (".<name>.vistrel-XXXXXX"), where a tool writes what
    /// becomes `target` once it is whole; removed with the object unless
    /// Publish took it.
    class ImageBeside {
    public:
        explicit ImageBeside(const QString& target)
            : m_file(QFileInfo(target).path() + QLatin1Char('/')
                  + QString::fromStdString(vistrel::TemporaryNameBeside(
                      QFileInfo(target).fileName().toStdString(), "XXXXXX")))
        {
            m_made = m_file.open();
            m_file.close();
        }
        bool Made() const { return m_made; }
        QString Path() const { return m_file.fileName(); }
        /// Flushes the written file to disk and renames it over `target`
        /// (the earlier file stays whole until that moment).
        bool Publish(const QString& target)
        {
            if (!Complete() || std::rename(QFile::encodeName(Path()).constData(), QFile::encodeName(target).constData()) != 0)
                return false;
            m_file.setAutoRemove(false);
            return true;
        }
        /// Flushes the written file to disk and gives it a second name of
        /// its own beside it, "<base>.XXXXXX.<extension>", that no file had
        /// (never over another); that name, or empty on failure. The hidden
        /// name goes with the object.
        QString PublishUnderOwnName(const QString& base, const QString& extension)
        {
            if (!Complete())
                return {};
            QString const folder = QFileInfo(Path()).path() + QLatin1Char('/');
            static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
            for (int attempt = 0; attempt < 100; ++attempt) {
                QString letters;
                for (int i = 0; i < 6; ++i)
                    letters += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))]);
                QString const own = folder + base + QLatin1Char('.') + letters + QLatin1Char('.') + extension;
                if (::link(QFile::encodeName(Path()).constData(), QFile::encodeName(own).constData()) == 0)
                    return own;
                if (errno != EEXIST)
                    return {};
            }
            return {};
        }

    private:
        bool Complete()
        {
            QFile written(Path());
            if (!written.open(QIODevice::ReadWrite) || ::fsync(written.handle()) != 0)
                return false;
            written.close();
            // A file of the user's, readable as the tool's own output was.
            return written.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                | QFileDevice::ReadOther);
        }

        QTemporaryFile m_file;
        bool m_made = false;
    };

    /// Gives the file `image` the name `place` as well, put in place by a
    /// rename: a hard link, or a copy where the file system has none.
    bool AlsoAt(const QString& image, const QString& place)
    {
        ImageBeside second(place);
        if (!second.Made())
            return false;
        QByteArray const name = QFile::encodeName(second.Path());
        ::unlink(name.constData());
        if (::link(QFile::encodeName(image).constData(), name.constData()) != 0
            && !QFile::copy(image, second.Path()))
            return false;
        return second.Publish(place);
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
        // earlier image, whole.
        QString const own = writtenImage.PublishUnderOwnName(place.completeBaseName(), place.suffix());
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
        QString const earlier = ImageOfCue(cue);
        if (!WriteText(writtenCue.Path(), text) || !writtenCue.Publish(cue)) {
            message = "The cue sheet could not be put in place at " + cue.toStdString() + ".";
            QFile::remove(own);
            return false;
        }
        // Readers that take the image beside a cue sheet by its name (as
        // libcdio's do: "<base>.bin" for "<base>.cue") find the new one
        // there too.
        if (!AlsoAt(own, image)) {
            message = "The disc image could not be put in place at " + image.toStdString() + ".";
            return false;
        }
        // The earlier image under a name of its own, which no sheet names
        // now: only one of this disc's (its image's name with six letters).
        QFileInfo const old(earlier);
        static QRegularExpression const ownLetters(QStringLiteral("^\\.[A-Za-z0-9]{6}$"));
        QString const between = old.completeBaseName().mid(place.completeBaseName().size());
        if (!earlier.isEmpty() && earlier != own && old.path() == place.path() && old.suffix() == place.suffix()
            && old.completeBaseName().startsWith(place.completeBaseName()) && ownLetters.match(between).hasMatch())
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
    // read (QTemporaryDir makes it with mode 0700) and that goes afterwards.
    QTemporaryDir work(
        QDir(QString::fromStdString(Lib().tempFolder))
            .filePath(QString::fromStdString(vistrel::DiscWorkFolderPrefix()) + QStringLiteral("XXXXXX")));
    if (!work.isValid()) {
        message = "No work folder could be made in the temporary folder.";
        return false;
    }
    QString const image = QString::fromStdString(imagePath);
    bool const made = disc.type == kDiscTypeDvd ? MakeDvd(disc, work.path(), image, message)
                                                : MakeVideoCd(disc, work.path(), image, message);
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
