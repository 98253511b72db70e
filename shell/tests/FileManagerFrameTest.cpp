// The file manager's own drawing in the running program: the Details view's
// header painted from the skin, and in the free window layout a window of
// its own with the skin's caption and borders, dragged by its caption and
// hidden by its close button.

#include "controls/tests/SkinTestSupport.h"
#include "editing/WindowCommands.h"
#include "explorer/frame/InputFrameWnd.h"
#include "explorer/frame/ResourceDisplay.h"
#include "explorer/list/AppListView.h"
#include "explorer/list/HeaderCtrlEx.h"
#include "platform/testing/TestPaths.h"
#include "shell/documents/DocTemplate.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/mainframe/MainMenus.h"
#include "shell/services/SubsystemServices.h"
#include "shell/tests/FileManagerSupport.h"

#include <QApplication>
#include <QPainter>
#include <QTreeView>

namespace {

using vistrel::testing::ProgramHome;

constexpr uint32_t kFullSizeArranger = 33587;
constexpr uint32_t kMediaPool = 33588;
// The frame metrics of our windows and the faces of the default skin.
constexpr int kFrameWidth = 4;
constexpr int kCaption = 24;
const QColor kAccent("#4A9EFF");
const QColor kAccentPressed("#2F7FE0");
const QColor kBorder("#303338");
const QColor kHeaderBack("#25272B");
const QColor kHeaderText(155, 161, 168);

bool NearlySameColour(QColor a, QColor b, int tolerance = 6)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

int CountNear(const QImage& image, const QRect& area, QColor colour, int tolerance)
{
    int count = 0;
    QRect const inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += NearlySameColour(image.pixelColor(x, y), colour, tolerance) ? 1 : 0;
    return count;
}

// A left-button mouse event at the screen point `screen` over `window`.
void MouseAtScreen(QWidget* window, QEvent::Type type, QPoint screen, Qt::MouseButtons buttons)
{
    QPoint const at = screen - window->mapToGlobal(QPoint(0, 0));
    QMouseEvent event(type, at, screen, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
        Qt::NoModifier);
    QCoreApplication::sendEvent(window, &event);
}

TEST(FileManagerFrame, TheDetailsHeaderIsPaintedInTheSkinsColours)
{
    ProgramHome home;
    std::filesystem::path const photos = home.Path() / "Photos";
    vistrel::testing::MakeGradientPhotos(photos, { "Beach.jpg", "Forest.jpg", "Meadow.jpg" });
    std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
    ui::ScriptedRequesters requesters;
    vistrel::testing::WithFileListAt(photos, [&](vistrel::CMainFrame&, vistrel::CAppListView& list) {
        ASSERT_TRUE(list.OnCommand(vistrel::CAppListView::kDetailsCommand));
        QApplication::processEvents();
        auto* header = qobject_cast<vistrel::CHeaderCtrlEx*>(list.DetailsView()->header());
        ASSERT_NE(header, nullptr) << "the skinned header replaces the default one";
        ASSERT_TRUE(header->isVisible());
        EXPECT_EQ(header->Colour(), kHeaderText) << "LV_CLR_DIVIDER";
        QImage const shot = header->grab().toImage();
        EXPECT_TRUE(list.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/file-manager-details-header.png"));
        int const nameWidth = header->sectionSize(0);
        ASSERT_GT(nameWidth, 40);
        // The header picture behind the captions, right of the name.
        EXPECT_TRUE(NearlySameColour(shot.pixelColor(nameWidth - 6, 2), kHeaderBack)) << shot.pixelColor(nameWidth - 6, 2).name().toStdString();
        // A divider at the right edge of each column, over the skin's
        // header height.
        int const middle = header->HeaderRect().center().y();
        for (int column = 0; column < 3; ++column) {
            int const x = header->sectionViewportPosition(column) + header->sectionSize(column) - 1;
            if (x >= shot.width())
                continue; // a column that reaches past the pane's right edge
            EXPECT_TRUE(NearlySameColour(shot.pixelColor(x, middle), kHeaderText, 2)) << column;
        }
        // The captions in the same colour at the skin's offset.
        QPoint const offset = header->TextOffset();
        QRect const caption(offset.x(), offset.y(), 40, header->FontHeight() + 2);
        EXPECT_GT(CountNear(shot, caption, kHeaderText, 20), 10) << "\"Name\"";
        EXPECT_GT(CountNear(shot, caption.translated(header->sectionViewportPosition(1), 0), kHeaderText, 20), 10)
            << "\"Type\"";
    });
    vistrel::testing::ExpectNoMessages(requesters);
}

TEST(FileManagerFrame, InTheFreeLayoutItHasACaptionToDragItByAndACloseButtonThatHidesIt)
{
    ProgramHome home;
    std::filesystem::path const photos = home.Path() / "Photos";
    vistrel::testing::MakeGradientPhotos(photos, { "Beach.jpg", "Forest.jpg" });
    std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
    ui::ScriptedRequesters requesters;
    vistrel::testing::WithFileListAt(photos, [&](vistrel::CMainFrame& frame, vistrel::CAppListView&) {
        vistrel::CInputFrameWnd* manager = vistrel::GetInputFrame(0);
        ASSERT_NE(manager, nullptr);
        ASSERT_FALSE(manager->HasOwnCaption()) << "the standard layout";
        win::RECT const docked = vistrel::Monitor().DockingRect();
        ASSERT_GT(docked.right, docked.left);

        ASSERT_TRUE(vistrel::RouteMainCommand(frame, kFullSizeArranger, 0));
        QApplication::processEvents();
        ASSERT_NE(vistrel::WindowLayout().layout, vistrel::kStandardLayout);
        EXPECT_TRUE(manager->isWindow());
        EXPECT_TRUE(manager->isVisible());
        EXPECT_TRUE(manager->HasOwnCaption());
        // 110 pixels left of and 94 below the docked monitor's right top
        // corner, its frame as large as in the standard layout.
        QPoint const origin = frame.MdiClient()->pos();
        int const frameWidth = frame.MdiClient()->width() - (docked.right - docked.left);
        int const frameHeight = docked.bottom - docked.top;
        QPoint const corner = frame.mapToGlobal(origin + QPoint(docked.right - 110, docked.top + 94));
        EXPECT_EQ(manager->geometry(),
            QRect(corner, QSize(frameWidth + 2 * kFrameWidth, frameHeight + kCaption + 2 * kFrameWidth)));
        EXPECT_TRUE(QRect(kFrameWidth, kFrameWidth + kCaption, frameWidth, frameHeight).contains(manager->PaneHost()->geometry()));

        // The caption in the accent with the title in black, the close
        // button at its right end, the borders in the raised grey.
        QImage shot = manager->grab().toImage();
        int const W = shot.width(), H = shot.height();
        EXPECT_TRUE(NearlySameColour(shot.pixelColor(W / 2, kFrameWidth + kCaption / 2), kAccent));
        EXPECT_GT(CountNear(shot, QRect(kFrameWidth + 5, kFrameWidth, 100, kCaption), Qt::black, 60), 20) << "the title";
        EXPECT_TRUE(NearlySameColour(shot.pixelColor(W - kFrameWidth - 30, kFrameWidth + 3), kAccent));
        EXPECT_TRUE(NearlySameColour(shot.pixelColor(2, H / 2), kBorder));
        EXPECT_TRUE(NearlySameColour(shot.pixelColor(W - 3, H / 2), kBorder));
        EXPECT_TRUE(NearlySameColour(shot.pixelColor(W / 2, H - 2), kBorder));
        {
            QPixmap desk = frame.grab();
            QPainter p(&desk);
            p.drawPixmap(manager->pos() - frame.pos(), manager->grab());
            p.end();
            EXPECT_TRUE(desk.save(QString(VISTREL_SCREENSHOT_DIR) + "/file-manager-free-layout.png"));
        }

        // Dragged by its caption.
        QPoint const before = manager->pos();
        QPoint const grip = before + QPoint(kFrameWidth + 150, kFrameWidth + kCaption / 2);
        MouseAtScreen(manager, QEvent::MouseButtonPress, grip, Qt::LeftButton);
        MouseAtScreen(manager, QEvent::MouseMove, grip + QPoint(20, 10), Qt::LeftButton);
        MouseAtScreen(manager, QEvent::MouseMove, grip + QPoint(40, 30), Qt::LeftButton);
        MouseAtScreen(manager, QEvent::MouseButtonRelease, grip + QPoint(40, 30), Qt::NoButton);
        EXPECT_EQ(manager->pos(), before + QPoint(40, 30));

        // The close button pressed shows its pressed face; led off it, the
        // press is let go.
        QPoint const close = manager->pos() + QPoint(W - kFrameWidth - 16, kFrameWidth + kCaption / 2);
        MouseAtScreen(manager, QEvent::MouseButtonPress, close, Qt::LeftButton);
        EXPECT_TRUE(manager->ClosePressed());
        QApplication::processEvents();
        shot = manager->grab().toImage();
        EXPECT_TRUE(NearlySameColour(shot.pixelColor(W - kFrameWidth - 30, kFrameWidth + 3), kAccentPressed));
        MouseAtScreen(manager, QEvent::MouseMove, close - QPoint(100, 0), Qt::LeftButton);
        EXPECT_FALSE(manager->ClosePressed());
        MouseAtScreen(manager, QEvent::MouseButtonRelease, close - QPoint(100, 0), Qt::NoButton);
        EXPECT_TRUE(manager->isVisible());
        EXPECT_EQ(manager->pos(), before + QPoint(40, 30)) << "a press on the button drags nothing";

        // Pressed and released on it: the file manager hides and its bit of
        // the window layout goes.
        MouseAtScreen(manager, QEvent::MouseButtonPress, close, Qt::LeftButton);
        MouseAtScreen(manager, QEvent::MouseMove, close + QPoint(2, 1), Qt::LeftButton);
        MouseAtScreen(manager, QEvent::MouseButtonRelease, close + QPoint(2, 1), Qt::NoButton);
        EXPECT_FALSE(manager->isVisible());
        EXPECT_EQ(vistrel::WindowLayout().layout & vistrel::kLayoutMediaPoolShown, 0);
        // The file manager's command shows it again, in its place.
        ASSERT_TRUE(vistrel::RouteMainCommand(frame, kMediaPool, 0));
        QApplication::processEvents();
        EXPECT_TRUE(manager->isVisible());
        EXPECT_NE(vistrel::WindowLayout().layout & vistrel::kLayoutMediaPoolShown, 0);
        EXPECT_EQ(manager->pos(), corner);

        // Back in the standard layout it is a part of the main window again.
        ASSERT_TRUE(vistrel::RouteMainCommand(frame, kFullSizeArranger, 0));
        QApplication::processEvents();
        EXPECT_EQ(vistrel::WindowLayout().layout, vistrel::kStandardLayout);
        EXPECT_FALSE(manager->isWindow());
        EXPECT_FALSE(manager->HasOwnCaption());
        EXPECT_TRUE(manager->isVisible());
        EXPECT_EQ(manager->geometry().topLeft(), origin + QPoint(docked.right, docked.top));
    });
    vistrel::testing::ExpectNoMessages(requesters);
}

} // namespace
