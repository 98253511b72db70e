// The record device's capabilities dialog offscreen: a device that records
// only 44.1 kHz shows those four formats checked and disabled.
#include "audio/WaveInCaps.h"
#include "platform/testing/TestPaths.h"

#include "controls/DialogFrameSkin.h"
#include "controls/SkinFiles.h"
#include "platform/sound/SoundInputDevices.h"
#include "platform/testing/TestMain.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vistrel {

// Replaces the sound input devices with one that is backed by a file and reports only 44100 Hz,
// then compares the dialog's twelve format boxes with what that device offers.
TEST(WaveInCaps, TheFormatsTheDeviceRecordsAreCheckedAndDisabled)
{
    testing::TempDir dir;
    std::string const raw = (dir.Path() / "in.raw").string();
    std::ofstream(raw) << "";
    sound::SetSoundInputDevicesForTests({ sound::FileSoundInputEntry(raw, { 44100 }) });
    SkinFolder();
    DialogFrameSkin skin;
    // The skin only affects the look; without one the dialog is checked all the same.
    if (LoadDialogFrameSkin(skin))
        SetDialogFrameSkin(&skin);
    {
        // The dialog lives in its own block so that it is destroyed before the skin it may draw
        // with is unset.
        CWaveInCaps dialog(0, nullptr);
        dialog.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(static_cast<QLabel*>(dialog.Control(209))->text().toStdString(), "File " + raw);
        for (int bit = 0; bit < 12; ++bit) {
            auto* box = static_cast<QCheckBox*>(dialog.Control(WaveInFormatBox(bit)));
            ASSERT_NE(box, nullptr) << bit;
            // Bits 8 to 11 are the Windows flags for 44.1 kHz: mono and stereo at 8 and 16 bits.
            bool const reported = bit >= 8;
            EXPECT_EQ(box->isChecked(), reported) << bit;
            // A reported format is checked and locked. Of the others, bit 1 is locked as well but
            // stays unchecked; bit 0, for example, is unchecked and enabled.
            EXPECT_EQ(box->isEnabled(), !reported && bit != 1) << bit;
        }
        dialog.adjustSize();
        std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
        EXPECT_TRUE(dialog.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/possibilities-recording.png"));
    }
    SetDialogFrameSkin(nullptr);
    sound::SetSoundInputDevicesForTests({});
}

} // namespace vistrel
