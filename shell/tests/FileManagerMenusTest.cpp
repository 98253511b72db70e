// The file list's context menu in the running program: the views it
// chooses are remembered per special folder (the borders folder keeps its
// own), written to the ini file at the exit; Copy and Paste copy a photo
// into another folder and Del deletes it after the user said yes.

#include "controls/dialogs/WaveInfoDialog.h"
#include "controls/tests/SkinTestSupport.h"
#include "engine/core/ProgramSettings.h"
#include "explorer/frame/InputFrameWnd.h"
#include "explorer/frame/ResourceDisplay.h"
#include "explorer/list/AppListView.h"
#include "explorer/list/FileListModel.h"
#include "platform/ProgramFolder.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/Requesters.h"
#include "platform/ui/ScriptedRequesters.h"
#include "platform/win/Profile.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/tests/ProgramInProcess.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <filesystem>
#include <functional>

namespace {

using vistrel::testing::ProgramHome;

vistrel::CAppListView* FileList()
{
    vistrel::CInputFrameWnd* manager = vistrel::GetInputFrame(0);
    return manager ? manager->PaneHost()->GetListPane() : nullptr;
}

// Opens the list's context menu at `point` of the viewport and picks the
// item `choice`; `look` sees the open menu first. False when the menu did
// not open or had no such item.
bool ChooseFromMenu(QAbstractItemView* view, QPoint point, const QString& choice,
    const std::function<void(QMenu&)>& look = {})
{
    bool found = false;
    bool opened = false;
    auto* poll = new QTimer(qApp);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [&, poll] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        opened = true;
        if (look)
            look(*menu);
        for (QAction* action : menu->actions())
            if (action->text() == choice && action->isEnabled()) {
                found = true;
                menu->setActiveAction(action);
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QCoreApplication::sendEvent(menu, &enter);
                return;
            }
        menu->close();
    });
    poll->start();
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, view->viewport()->mapToGlobal(point));
    QCoreApplication::sendEvent(view->viewport(), &event);
    return opened && found;
}

void Click(QAbstractItemView* view, const QModelIndex& index)
{
    QPoint const at = view->visualRect(index).center();
    for (QEvent::Type type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease }) {
        QMouseEvent event(type, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &event);
    }
}

QPoint EmptyArea(QAbstractItemView* view)
{
    return QPoint(view->viewport()->width() - 5, view->viewport()->height() - 5);
}

std::string IniText(const char* key)
{
    char buffer[300] = {};
    win::GetPrivateProfileString("Input Section 0", key, "<missing>", buffer, sizeof buffer,
        vistrel::ProgramIniPath().string().c_str());
    return buffer;
}

TEST(FileManagerMenus, ViewsChosenInTheMenuAreRememberedPerSpecialFolder)
{
    ProgramHome home;
    std::filesystem::path const photos = home.Path() / "Photos";
    std::filesystem::create_directories(photos);
    ASSERT_EQ(vistrel::testing::RunProgram(
                  { "convert", "-size", "320x240", "gradient:#2F7FE0-#F4D35E", (photos / "Beach.jpg").string() }),
        0);
    std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
    ui::ScriptedRequesters requesters;
    bool looked = false;
    EXPECT_EQ(vistrel::testing::RunProgramInProcess({}, [&](vistrel::CMainFrame& frame) {
        std::filesystem::path const borders = vistrel::Settings().BorderDirectory;
        ASSERT_FALSE(borders.empty());
        std::filesystem::create_directories(borders);
        ASSERT_EQ(vistrel::testing::RunProgram(
                      { "convert", "-size", "320x240", "xc:#E3B341", (borders / "Gold.jpg").string() }),
            0);
        vistrel::ShowFolderInFileManager(0, photos.string());
        vistrel::CAppListView* list = FileList();
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->ViewMode(), vistrel::ViewLargeIcons);
        bool shot = false;
        EXPECT_TRUE(ChooseFromMenu(list->ActiveView(), EmptyArea(list->ActiveView()), "Details", [&](QMenu& menu) {
            // The menu over the program, for a look at it.
            QImage image = frame.grab().toImage();
            QPainter painter(&image);
            painter.drawPixmap(frame.mapFromGlobal(menu.mapToGlobal(QPoint(0, 0))), menu.grab());
            painter.end();
            shot = image.save(QString(VISTREL_SCREENSHOT_DIR) + "/file-manager-context-menu.png");
        }));
        EXPECT_TRUE(shot);
        EXPECT_EQ(list->ViewMode(), vistrel::ViewDetails);

        // The borders folder keeps its own view: Large icons until List is chosen there.
        vistrel::ShowFolderInFileManager(0, borders.string());
        EXPECT_EQ(list->ViewMode(), vistrel::ViewLargeIcons);
        QModelIndex const gold = list->Model().IndexOfPath((borders / "Gold.jpg").string());
        ASSERT_TRUE(gold.isValid());
        EXPECT_TRUE(ChooseFromMenu(list->ActiveView(), list->ActiveView()->visualRect(gold).center(), "List"));
        EXPECT_EQ(list->ViewMode(), vistrel::ViewList);
        vistrel::ShowFolderInFileManager(0, photos.string());
        EXPECT_EQ(list->ViewMode(), vistrel::ViewDetails);
        vistrel::ShowFolderInFileManager(0, borders.string());
        EXPECT_EQ(list->ViewMode(), vistrel::ViewList);
        looked = true;
    }), 0);
    EXPECT_TRUE(looked);
    EXPECT_EQ(IniText("Default View"), "0");
    EXPECT_EQ(IniText("View for Border Directory"), "2");
    EXPECT_EQ(IniText("View for AFX Directory"), "<missing>");
}

TEST(FileManagerMenus, CopyAndPasteCopyAPhotoAndDelDeletesItAfterAYes)
{
    ProgramHome home;
    std::filesystem::path const photos = home.Path() / "Photos";
    std::filesystem::path const album = home.Path() / "Album";
    std::filesystem::create_directories(photos);
    std::filesystem::create_directories(album);
    ASSERT_EQ(vistrel::testing::RunProgram(
                  { "convert", "-size", "320x240", "gradient:#2F7FE0-#F4D35E", (photos / "Beach.jpg").string() }),
        0);
    ui::ScriptedRequesters requesters;
    bool looked = false;
    EXPECT_EQ(vistrel::testing::RunProgramInProcess({}, [&](vistrel::CMainFrame&) {
        vistrel::ShowFolderInFileManager(0, photos.string());
        vistrel::CAppListView* list = FileList();
        ASSERT_NE(list, nullptr);
        QModelIndex const beach = list->Model().IndexOfPath((photos / "Beach.jpg").string());
        Click(list->ActiveView(), beach);
        // No copy on the empty area.
        EXPECT_FALSE(ChooseFromMenu(list->ActiveView(), EmptyArea(list->ActiveView()), "Copy"));
        EXPECT_TRUE(ChooseFromMenu(list->ActiveView(), list->ActiveView()->visualRect(beach).center(), "Copy"));
        vistrel::ShowFolderInFileManager(0, album.string());
        EXPECT_TRUE(ChooseFromMenu(list->ActiveView(), EmptyArea(list->ActiveView()), "Paste"));
        ASSERT_TRUE(std::filesystem::exists(album / "Beach.jpg"));
        EXPECT_EQ(vistrel::testing::RunProgram({ "cmp", (photos / "Beach.jpg").string(), (album / "Beach.jpg").string() }), 0);
        EXPECT_TRUE(std::filesystem::exists(photos / "Beach.jpg"));

        QModelIndex const copy = list->Model().IndexOfPath((album / "Beach.jpg").string());
        ASSERT_TRUE(copy.isValid());
        Click(list->ActiveView(), copy);
        requesters.QueueBoxAnswer(ui::IDNO);
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QCoreApplication::sendEvent(list->ActiveView(), &del);
        EXPECT_TRUE(std::filesystem::exists(album / "Beach.jpg")) << "the user said no";
        requesters.QueueBoxAnswer(ui::IDYES);
        QCoreApplication::sendEvent(list->ActiveView(), &del);
        EXPECT_FALSE(std::filesystem::exists(album / "Beach.jpg"));
        EXPECT_FALSE(list->Model().IndexOfPath((album / "Beach.jpg").string()).isValid());
        looked = true;
    }), 0);
    EXPECT_TRUE(looked);
}

TEST(FileManagerMenus, PropertiesShowASoundsLengthAndAPhotosSize)
{
    ProgramHome home;
    std::filesystem::path const media = home.Path() / "Media";
    std::filesystem::create_directories(media);
    std::string const song = (media / "Song.wav").string();
    std::string const photo = (media / "Beach.jpg").string();
    ASSERT_EQ(vistrel::testing::RunProgram(
                  { "sox", "-n", "-r", "48000", "-c", "2", "-b", "16", song, "synth", "1.5", "sine", "440" }),
        0);
    ASSERT_EQ(vistrel::testing::RunProgram({ "convert", "-size", "320x240", "gradient:#2F7FE0-#F4D35E", photo }), 0);
    ui::ScriptedRequesters requesters;
    std::string shownLength;
    vistrel::SetWaveInfoRunner([&](vistrel::CWaveInfo& dialog) {
        if (auto* length = dialog.findChild<QLabel*>(QStringLiteral("930")))
            shownLength = length->text().toStdString();
        return int(QDialog::Accepted);
    });
    bool looked = false;
    EXPECT_EQ(vistrel::testing::RunProgramInProcess({}, [&](vistrel::CMainFrame&) {
        vistrel::ShowFolderInFileManager(0, media.string());
        vistrel::CAppListView* list = FileList();
        ASSERT_NE(list, nullptr);
        QAbstractItemView* view = list->ActiveView();
        QModelIndex const songRow = list->Model().IndexOfPath(song);
        QModelIndex const photoRow = list->Model().IndexOfPath(photo);
        ASSERT_TRUE(songRow.isValid() && photoRow.isValid());
        Click(view, songRow);
        EXPECT_TRUE(ChooseFromMenu(view, view->visualRect(songRow).center(), "Properties..."));
        Click(view, photoRow);
        EXPECT_TRUE(ChooseFromMenu(view, view->visualRect(photoRow).center(), "Properties..."));
        looked = true;
    }), 0);
    vistrel::SetWaveInfoRunner({});
    EXPECT_TRUE(looked);
    EXPECT_EQ(shownLength, "1.500 sec.");
    std::string const size = std::to_string(std::filesystem::file_size(photo));
    std::string grouped;
    for (size_t i = 0; i < size.size(); ++i) {
        if (i > 0 && (size.size() - i) % 3 == 0)
            grouped += ',';
        grouped += size[i];
    }
    bool described = false;
    for (const ui::ShownRequest& shown : requesters.Shown())
        if (shown.caption == "Properties") {
            described = true;
            EXPECT_NE(shown.text.find("Name: Beach.jpg"), std::string::npos) << shown.text;
            EXPECT_NE(shown.text.find("Size: " + grouped + " bytes"), std::string::npos) << shown.text;
            EXPECT_NE(shown.text.find("Type: jpg file"), std::string::npos) << shown.text;
        }
    EXPECT_TRUE(described);
}

} // namespace
