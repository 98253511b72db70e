// The marker-name dialog the program installs as the answer to the
// marker-name question.

#include "controls/dialogs/MarkerNameDialog.h"

#include "editing/MarkerNameQuestion.h"
#include "editing/Markers.h"

#include <QLineEdit>

#include <gtest/gtest.h>

namespace vistrel {
namespace {

    TEST(CursorNameDialog, StartsFromTheTextAndGivesTheTypedName)
    {
        CCursorName dialog(nullptr, kMarkerNameTextId, 0);
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Edit marker name");
        auto* edit = dialog.findChild<QLineEdit*>("101");
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(dialog.Name(), "Cursor");
        edit->setText("Chorus");
        EXPECT_EQ(dialog.Name(), "Chorus");
        CCursorName captioned(nullptr, 0, kMarkerNameTextId);
        EXPECT_EQ(captioned.windowTitle().toStdString(), "Cursor");
        EXPECT_EQ(captioned.Name(), "");
    }

    TEST(CursorNameDialog, InstalledItAnswersTheQuestionAndIsCancelledWhereNoOneCanAnswer)
    {
        InstallMarkerNameDialog(true);
        EXPECT_TRUE(InstalledMarkerNameAsker());
        // Offscreen no one can answer: the question is cancelled at once.
        EXPECT_EQ(AskMarkerName(kMarkerNameTextId, 0), std::nullopt);
        InstallMarkerNameDialog(false);
        EXPECT_FALSE(InstalledMarkerNameAsker());
    }

} // namespace
} // namespace vistrel
