// The import module editor over the real registry: its lines, what OK and
// Cancel do to the module flags, what a switched-off module means to the
// search, and a screenshot of the dialog.

#include "controls/DialogFrameSkin.h"
#include "controls/SkinFiles.h"
#include "controls/tests/SkinTestSupport.h"
#include "media/registry/FileImportController.h"
#include "media/registry/ImportModuleEditor.h"
#include "media/tests/MediaFixtures.h"
#include "platform/com/Guid.h"
#include "platform/testing/TestPaths.h"

#include <QCoreApplication>
#include <QImage>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace vistrel {
namespace {

    /// {C1C4EDEA-EFD7-4828-B2C7-A6C7223385EC}
    constexpr win::GUID kAviModule = { 0xC1C4EDEA, 0xEFD7, 0x4828, { 0xB2, 0xC7, 0xA6, 0xC7, 0x22, 0x33, 0x85, 0xEC } };

    // Gives each test a new import controller and a loaded dialog skin. `home` is declared before
    // `skin`, so it is constructed first and destroyed last.
    class ModuleEditor : public ::testing::Test {
    protected:
        void SetUp() override
        {
            SkinFolder(); // fills the fresh program folder from the shipped skin
            // If the skin does not load, the assertion leaves SetUp and googletest skips the test
            // body.
            ASSERT_TRUE(LoadDialogFrameSkin(skin));
            SetDialogFrameSkin(&skin);
            CreateImportController();
        }
        void TearDown() override
        {
            DestroyImportController();
            // The global skin pointer refers to the fixture's own member, so it has to be cleared
            // before the fixture object is destroyed.
            SetDialogFrameSkin(nullptr);
        }

        static std::vector<std::string> Names(const QListWidget* list)
        {
            std::vector<std::string> names;
            for (int i = 0; i < list->count(); ++i)
                names.push_back(list->item(i)->text().toStdString());
            return names;
        }

        // Reads the flags from the controller, not from an editor, so the tests see what was
        // really stored. Entry i belongs to module i, which is also line i of the editor's list.
        static std::vector<uint32_t> Flags()
        {
            std::vector<uint32_t> flags;
            int32_t count = 0;
            ImportController()->GetCount(&count);
            for (int32_t i = 0; i < count; ++i) {
                IOVVideoImportPlugIn* module = nullptr;
                ImportController()->GetModule(i, &module, 0);
                ImportPlugInInfo info;
                module->GetPlugInInfo(&info);
                // The start value is one the tests never expect, so a lookup that leaves `f`
                // unwritten shows up as a failure and does not pass for "no flags set".
                uint32_t f = 0xFFFF;
                ImportController()->GetModuleFlags(info.moduleId, &f);
                // The strings in `info` are the caller's to free, once for each GetPlugInInfo
                // call.
                FreePlugInInfoStrings(info);
                flags.push_back(f);
            }
            return flags;
        }

        testing::ProgramHome home;
        DialogFrameSkin skin;
    };

    TEST_F(ModuleEditor, ListsEveryModuleInOrderTickedWhileInUse)
    {
        // The flag has to be set before the editor is constructed, because the constructor fills
        // the list and its ticks are checked without any further call.
        ASSERT_EQ(ImportController()->SetModuleFlags(kAviModule, kModuleDisabled), win::S_OK);
        CImportModuleEditor editor(ImportController(), nullptr);
        const std::vector<std::string> expected = { "Internal PRDL Import", "Internal RIFF Import",
                                                    "Internal VFX Import", "Internal OVV Import",
                                                    "Internal TTL Import", "Internal TPT Import",
                                                    "Internal MIDI Import", "Internal AVI Import",
                                                    "Internal CDDA Import", "Internal Bitmap Import",
                                                    "Internal Windows Media Import", "Internal DV Avi Import",
                                                    "Internal Quicktime Import", "Internal Aiff Import",
                                                    "Internal DirectShow Import" };
        int32_t count = 0;
        ImportController()->GetCount(&count);
        ASSERT_EQ(editor.ModuleList()->count(), count);
        EXPECT_EQ(Names(editor.ModuleList()), expected);
        EXPECT_EQ(editor.ModuleList()->objectName(), "112");
        for (int i = 0; i < editor.ModuleList()->count(); ++i)
            EXPECT_EQ(editor.ModuleList()->item(i)->checkState(),
                      expected[size_t(i)] == "Internal AVI Import" ? Qt::Unchecked : Qt::Checked)
                << expected[size_t(i)];

        editor.show();
        editor.adjustSize();
        // Row 7 is the AVI line, the one without a tick, so the screenshot shows it as the current
        // line.
        editor.ModuleList()->setCurrentRow(7);
        // Handles the pending layout and paint events first, so that the grab shows the dialog in
        // its settled state.
        QCoreApplication::processEvents();
        QImage const shot = editor.grab().toImage();
        // QImage::save does not create missing folders. create_directories accepts a folder that
        // is already there.
        std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
        EXPECT_TRUE(shot.save(QString(VISTREL_SCREENSHOT_DIR) + "/import-module-editor.png"));
    }

    TEST_F(ModuleEditor, OkWritesEveryLineAndCancelNothing)
    {
        {
            // The inner scope destroys the cancelled editor before the flags are read, so a write
            // made on destruction would be caught as well.
            CImportModuleEditor editor(ImportController(), nullptr);
            editor.ModuleList()->item(7)->setCheckState(Qt::Unchecked); // AVI
            editor.ModuleList()->item(1)->setCheckState(Qt::Unchecked); // RIFF
            editor.CancelButton()->click();
            EXPECT_EQ(editor.result(), QDialog::Rejected);
        }
        // A new controller has no flags set on its modules, so after Cancel each entry must still
        // be 0, including AVI and RIFF, whose ticks were removed.
        for (uint32_t f : Flags())
            EXPECT_EQ(f, 0u);

        // 0x100 stands for a bit the editor does not manage. Setting it next to kModuleDisabled
        // shows whether OK changes one bit or overwrites the whole value.
        ASSERT_EQ(ImportController()->SetModuleFlags(kAviModule, kModuleDisabled | 0x100), win::S_OK);
        CImportModuleEditor editor(ImportController(), nullptr);
        editor.ModuleList()->item(7)->setCheckState(Qt::Checked); // AVI back on
        editor.ModuleList()->item(1)->setCheckState(Qt::Unchecked); // RIFF off
        editor.OkButton()->click();
        EXPECT_EQ(editor.result(), QDialog::Accepted);
        // OK also empties the list, so ticks have to be read or changed before the click.
        EXPECT_EQ(editor.ModuleList()->count(), 0);
        std::vector<uint32_t> const flags = Flags();
        // AVI starts as kModuleDisabled | 0x100 and is ticked, which leaves 0x100. RIFF starts at
        // 0 and is unticked, which gives kModuleDisabled. The untouched, ticked lines stay at 0.
        for (size_t i = 0; i < flags.size(); ++i)
            EXPECT_EQ(flags[i], i == 1 ? kModuleDisabled : i == 7 ? 0x100u : 0u) << i; // other bits stay

        // The search skips what the editor switched off: a WAVE file is
        // then taken by no module.
        EXPECT_EQ(ImportController()->FindModuleForFile(testing::Fixture("tone.wav").c_str(), nullptr, 0), 0);
    }

    TEST_F(ModuleEditor, WithoutRegistryTheListIsEmpty)
    {
        // With a null controller the editor must still construct, and OK must still close it as
        // accepted although there is nothing to write.
        CImportModuleEditor editor(nullptr, nullptr);
        EXPECT_EQ(editor.ModuleList()->count(), 0);
        editor.OkButton()->click();
        EXPECT_EQ(editor.result(), QDialog::Accepted);
    }

} // namespace
} // namespace vistrel
