/*
 * Picks the help picture, its text and the status-line hint for a path, and paints the picture for
 * the monitor. The special folders are asked of the host anew on each lookup; ShowFolderHelp takes
 * the first row the path lies in, BookmarkHint the last. ShowHelpBitmap paints into an image of
 * the monitor area's size and hands it to the host. The one state kept between calls is the name
 * behind CurrentName, which also decides whether a request for "help_soundpool" is ignored.
 */
#include "explorer/HelpPictures.h"

#include "controls/SkinFiles.h"
#include "explorer/PathAbbreviation.h"
#include "explorer/frame/ExplorerHost.h"
#include "platform/desktop/DriveType.h"
#include "resources/StringTable.h"

#include <QFont>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QString>

#include <cstdio>
#include <filesystem>
#include <vector>

namespace vistrel {

namespace {

    std::string& CurrentName()
    {
        static std::string name;
        return name;
    }

    std::string LowerWithSeparator(std::string text)
    {
        text = QString::fromStdString(text).toLower().toStdString();
        if (text.empty() || text.back() != '/')
            text += '/';
        return text;
    }

    // `path` lies in `folder` (both lower-cased, with a separator); an
    // unset folder holds nothing.
    bool LiesIn(const std::string& path, const std::string& folder)
    {
        if (folder.empty())
            return false;
        // Both sides end in '/', so "/v/Titles" holds "/v/titles/a" and itself, but not
        // "/v/Titles2".
        return LowerWithSeparator(path).rfind(LowerWithSeparator(folder), 0) == 0;
    }

    bool OnOpticalDrive(const std::string& path)
    {
        // With an error code, exists returns false instead of throwing, and the drive type is
        // asked only for a path that is there.
        std::error_code error;
        return !path.empty() && std::filesystem::exists(path, error)
            && desktop::GetDriveType(path) == desktop::DRIVE_CDROM;
    }

    // `picture` is a file name without folder or extension; `text` and `hint` are string table
    // ids, for the monitor and the status line.
    struct FolderHelp {
        std::string folder;
        const char* picture;
        int text;
        int hint;
    };

    // The special folders in the order the help looks them up.
    std::vector<FolderHelp> SpecialFolderTable()
    {
        ExplorerHost* host = GetExplorerHost();
        // Without a host the table is empty, so no path counts as special.
        if (!host)
            return {};
        SpecialFolders const f = host->Folders();
        return {
            { f.audioEffects, "help_afx", 2563, 33660 },
            { f.transitions, "help_slide", 2601, 22767 },
            { f.takes, "help_takes", 2603, 22778 },
            { f.titles, "help_title", 2591, 22768 },
            { f.videoEffects, "help_ifx", 2564, 33659 },
            { host->ExportDirectory(), "help_myav", 2590, 22772 },
            { host->CaptureDirectory(), "help_myrecord", 2620, 22774 },
            { f.borders, "help_border", 2602, 22770 },
            { f.visuals, "help_visuals", 2594, 22771 },
        };
    }

    // Offsets for a picture 320 wide, scaled with the monitor: at 640 they become 40 and 346.
    constexpr int kHelpTextX = 20;
    constexpr int kHelpTextY = 173;

} // namespace

const std::string& CurrentHelpPictureName() { return CurrentName(); }

HelpTextLayout LayoutHelpText(const QRect& rect, int textX, int textY, double scale)
{
    HelpTextLayout layout;
    int const left = rect.left() + int(textX * scale);
    int const top = rect.top() + int(textY * scale);
    int const right = rect.left() + rect.width() - int(textX * scale);
    int const bottom = rect.top() + rect.height() - 10;
    // QRect takes both corners as inside, hence the - 1. For a 640 x 480 area at 0, 0 with offsets
    // 20, 173 and scale 2, x runs from 40 to 599 and y from 346 to 469, with a font of 24 pixels.
    // The bottom margin of 10 is not scaled.
    layout.textRect = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    layout.fontPixelSize = int(12.0 * scale + 0.5);
    return layout;
}

bool DrawPictureFile(const std::string& path, const QRect& rect, QPainter& painter)
{
    QImageReader reader(QString::fromStdString(path));
    QImage const picture = reader.read();
    if (picture.isNull())
        return false;
    // Saving and restoring keeps the smoothing hint from reaching what the caller paints next.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect, picture);
    painter.restore();
    return true;
}

bool DrawHelpPicture(const std::string& picturePath, const QRect& rect, QPainter& painter, const std::string& text,
    int textX, int textY, const QColor& colour, double scale)
{
    bool const drawn = DrawPictureFile(picturePath, rect, painter);
    HelpTextLayout const layout = LayoutHelpText(rect, textX, textY, scale);
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    // A font needs a pixel size above 0, and a very small area gives less: at a width of 13 the
    // layout's size rounds to 0.
    font.setPixelSize(std::max(1, layout.fontPixelSize));
    painter.save();
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(layout.textRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, QString::fromStdString(text));
    painter.restore();
    return drawn;
}

void ShowHelpBitmap(bool show, const std::string& name, const std::string& text, int textX, int textY)
{
    ExplorerHost* host = GetExplorerHost();
    win::RECT area {};
    // This return leaves the current name as it was, unlike the later ones.
    if (!host || !host->MonitorPictureArea(area))
        return;
    // This comes before `show` is looked at, so a removal under the name "help_soundpool" is
    // ignored too.
    if (QString::fromStdString(CurrentName()).compare(QLatin1String("help_nosoundpool"), Qt::CaseInsensitive) == 0
        && QString::fromStdString(name).compare(QLatin1String("help_soundpool"), Qt::CaseInsensitive) == 0)
        return;
    CurrentName() = name;
    if (!show) {
        host->RemoveMonitorPicture();
        CurrentName().clear();
        return;
    }
    // A removal has already been done above, so a busy monitor holds back only new pictures.
    if (host->MonitorBusy())
        return;
    int const width = area.right - area.left, height = area.bottom - area.top;
    if (width <= 0 || height <= 0)
        return;
    QImage picture(width, height, QImage::Format_RGB32);
    // When the picture cannot be read, the text stands on this black ground.
    picture.fill(Qt::black);
    QPainter painter(&picture);
    // The shipped picture goes into the program folder the first time.
    InstallShippedBitmap("Help/" + name + ".jpg");
    std::string const file = ResolveProgramFile("Bitmaps\\Help\\" + name + ".jpg").string();
    DrawHelpPicture(file, QRect(0, 0, width, height), painter, text, textX, textY, Qt::white, width * 0.003125);
    // Painting has to end before the image is handed on, since an active painter still holds it as
    // its device.
    painter.end();
    host->ShowMonitorPicture(picture);
}

bool ShowFolderHelp(const std::string& path)
{
    for (const FolderHelp& row : SpecialFolderTable())
        if (LiesIn(path, row.folder)) {
            ShowHelpBitmap(true, row.picture, res::StringOrError(row.text), kHelpTextX, kHelpTextY);
            return true;
        }
    // Asked only when no row matched, so a special folder on an optical drive shows its own help.
    if (OnOpticalDrive(path)) {
        ShowHelpBitmap(true, "help_cd", res::StringOrError(2596), kHelpTextX, kHelpTextY);
        return true;
    }
    return false;
}

bool ShowBookmarkHelp(int commandId)
{
    // The pictures and text ids repeat those of the capture and export rows of SpecialFolderTable;
    // change them together.
    if (commandId == 33231)
        ShowHelpBitmap(true, "help_myrecord", res::StringOrError(2620), kHelpTextX, kHelpTextY);
    else if (commandId == 33232)
        ShowHelpBitmap(true, "help_myav", res::StringOrError(2590), kHelpTextX, kHelpTextY);
    else
        return false;
    return true;
}

std::string BookmarkHint(const std::string& path)
{
    std::string hint = path;
    // The loop does not stop at a match, so a later row wins: for a takes folder inside the export
    // folder the hint is that of the export folder, while ShowFolderHelp shows "help_takes".
    for (const FolderHelp& row : SpecialFolderTable())
        if (LiesIn(path, row.folder))
            hint = res::StringOrError(row.hint);
    // An optical drive overrides a hint found in the table.
    if (OnOpticalDrive(path))
        hint = res::StringOrError(22758);
    return hint;
}

void ShowBookmarkStatusText(const std::string& path, int index)
{
    ExplorerHost* host = GetExplorerHost();
    if (!host)
        return;
    std::string text = BookmarkHint(path);
    // A hint equal to the path means that nothing special matched; only then is the text a path to
    // be shortened.
    if (text == path)
        text = AbbreviatePath(path, 70, false);
    if (index >= 0 && index <= 9) {
        char buffer[1024];
        // Index 0 is shown as 1. snprintf cuts the result at 1023 bytes, so a long hint cannot
        // overrun the buffer.
        std::snprintf(buffer, sizeof buffer, "%s (%s %d)", text.c_str(), res::StringOrError(2575).c_str(), index + 1);
        text = buffer;
    }
    host->SetStatusText(text);
}

} // namespace vistrel
