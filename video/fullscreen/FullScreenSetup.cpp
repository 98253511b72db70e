/*
 * Lets the user choose the screen and mode for full-screen playback and keeps the choice in the
 * program profile. SetupFullScreenDisplay loads the stored values into one FullScreenSettings,
 * AskForDisplay changes them through up to two dialogs, and StoreChoice writes them back. The
 * lists behind the dialogs are built from the screens Qt reports, the device first, because the
 * modes offered depend on the screen chosen. The settings object carries everything between the
 * steps and owns both lists.
 */
#include "video/fullscreen/FullScreenSetup.h"

#include "controls/dialogs/DialogRun.h"
#include "engine/core/Messages.h"
#include "platform/ProgramFolder.h"
#include "platform/win/Profile.h"
#include "video/fullscreen/DisplayChoiceDialogs.h"
#include "video/fullscreen/FullScreenSettings.h"

#include <QGuiApplication>
#include <QScreen>

#include <array>
#include <cstdio>

namespace vistrel {

namespace {

    // The line values of the failing steps, as the error text names them.
    constexpr int kLineLoadStored = 362;
    constexpr int kLineLoadChosen = 554;

    // The frame sizes offered below a screen's own size.
    constexpr std::array<std::array<int, 2>, 23> kFrameSizes = { {
        { 320, 240 }, { 360, 288 }, { 400, 300 }, { 512, 384 }, { 640, 400 }, { 640, 480 }, { 720, 480 },
        { 720, 576 }, { 800, 600 }, { 1024, 768 }, { 1152, 864 }, { 1280, 720 }, { 1280, 800 }, { 1280, 960 },
        { 1280, 1024 }, { 1366, 768 }, { 1440, 900 }, { 1600, 900 }, { 1600, 1200 }, { 1680, 1050 },
        { 1920, 1080 }, { 1920, 1200 }, { 2560, 1440 },
    } };
    constexpr std::array<int, 5> kDepths = { 8, 15, 16, 24, 32 };

    // The largest offered frame size whose monitor fits on `screen`
    // (320 x 240 when none does).
    QSize LargestPlayableFrameSize(QSize screen)
    {
        // Compared by area, since the table is not sorted by it: 1280 x 720 (921,600 pixels) comes
        // after 1152 x 864 (995,328) but does not replace it. Of two sizes with the same area the
        // earlier one stays.
        QSize best(320, 240);
        auto consider = [&](int width, int height) {
            QSize const needed = MonitorSizeForFullScreenFrame(width, height);
            if (needed.width() <= screen.width() && needed.height() <= screen.height()
                && int64_t(width) * height > int64_t(best.width()) * best.height())
                best = QSize(width, height);
        };
        for (const auto& size : kFrameSizes)
            consider(size[0], size[1]);
        // The screen's own size need not be in the table, so it is tried as well, under the same
        // condition that its monitor fits.
        consider(screen.width(), screen.height());
        return best;
    }

    void LoadStoredChoice(FullScreenSettings& settings, const std::string& ini)
    {
        // The default of -1 marks a missing key, so that a size never chosen can be told from a
        // stored one below. The depth needs no such mark and falls back to 32.
        settings.width = int32_t(win::GetPrivateProfileInt("Setup", "DDExclSurfaceWidth", -1, ini.c_str()));
        settings.height = int32_t(win::GetPrivateProfileInt("Setup", "DDExclSurfaceHeight", -1, ini.c_str()));
        settings.depth = int32_t(win::GetPrivateProfileInt("Setup", "DDExclSurfaceBpp", 32, ini.c_str()));
        char text[128] = {};
        win::GetPrivateProfileString("Setup", "DDDeviceGUID", "", text, sizeof text, ini.c_str());
        settings.deviceGuid = DeviceTextToGuid(text);
        // A screen that is gone since the choice was stored stands for the
        // primary one, as in the player; the next choice is then kept.
        if (settings.deviceGuid && !DisplayDeviceScreen(settings.deviceGuid))
            settings.deviceGuid.reset();
        // A GUID without a screen has been dropped above, so this gives null only when there is no
        // primary screen. The function then returns with loaded still 0, which keeps the profile
        // as it is.
        settings.display = DisplayDeviceScreen(settings.deviceGuid);
        if (!settings.display) {
            MessageBoxText(DisplayErrorText(kNoDisplayDevice, kLineLoadStored).c_str());
            return;
        }
        // Until a mode is chosen, full screen uses the largest frame size
        // the screen can play.
        if (settings.width <= 0 || settings.height <= 0) {
            // Both values are replaced even if only one is missing: a stored width of 800 without
            // a height is not kept, as the two only make sense as a pair.
            QSize const size = LargestPlayableFrameSize(settings.display->size());
            settings.width = size.width();
            settings.height = size.height();
        }
        settings.loaded = 1;
    }

    void StoreChoice(const FullScreenSettings& settings, const std::string& ini)
    {
        // The primary screen is written as an empty text, which also replaces the GUID of a device
        // chosen earlier.
        std::string const guid = settings.deviceGuid ? GuidToDeviceText(*settings.deviceGuid) : std::string();
        win::WritePrivateProfileString("Setup", "DDDeviceGUID", guid.c_str(), ini.c_str());
        auto write = [&](const char* key, int32_t value) {
            std::string const text = std::to_string(value);
            win::WritePrivateProfileString("Setup", key, text.c_str(), ini.c_str());
        };
        write("DDExclSurfaceWidth", settings.width);
        write("DDExclSurfaceHeight", settings.height);
        write("DDExclSurfaceBpp", settings.depth);
    }

    // Steps 2 to 5 of the choice; 0 when a dialog was cancelled.
    int32_t AskForDisplay(FullScreenSettings& settings)
    {
        EnumerateDisplayDevices(settings.devices);
        // A second node means there is something to choose; with a single device its GUID is taken
        // without asking.
        if (settings.devices && settings.devices->next) {
            CDeviceDialog dialog(settings.devices.get(), nullptr);
            if (RunDialog(dialog) != QDialog::Accepted)
                return 0;
            // The dialog gives a position in the list, so the list is walked that many steps: 0
            // stays at the first node, 1 goes to the second. A position past the end gives no
            // GUID, that is the primary screen.
            const DisplayDeviceNode* device = settings.devices.get();
            for (int i = 0; device && i < dialog.Chosen(); ++i)
                device = device->next.get();
            settings.deviceGuid = device ? device->guid : std::nullopt;
        } else if (settings.devices) {
            settings.deviceGuid = settings.devices->guid;
        }
        QScreen* screen = DisplayDeviceScreen(settings.deviceGuid);
        if (!screen) {
            MessageBoxText(DisplayErrorText(kNoDisplayDevice, kLineLoadChosen).c_str());
            return 1;
        }
        // The modes are collected only now, since their sizes depend on the screen settled above.
        EnumerateDisplayModes(screen, settings.modes);
        CDisplayModeDialog dialog(settings.modes.get(), settings.width, settings.height, settings.depth, nullptr);
        if (RunDialog(dialog) != QDialog::Accepted)
            return 0;
        // The mode is taken over only after the dialog was accepted; a cancel leaves the loaded
        // size and depth in the settings.
        settings.width = dialog.Width();
        settings.height = dialog.Height();
        settings.depth = dialog.Depth();
        return 1;
    }

} // namespace

void EnumerateDisplayDevices(std::unique_ptr<DisplayDeviceNode>& list)
{
    std::string const driver = QGuiApplication::platformName().toStdString();
    for (QScreen* screen : QGuiApplication::screens()) {
        // The model is added only when it says something new: name "DP-1" and model "ABC" give
        // "DP-1 - ABC", while a model equal to the name is not repeated.
        QString description = screen->name();
        if (!screen->model().isEmpty() && screen->model() != screen->name())
            description += QStringLiteral(" - ") + screen->model();
        std::optional<win::GUID> const guid = ScreenGuid(screen);
        CollectDisplayDevice(guid ? &*guid : nullptr, description.toStdString().c_str(), driver.c_str(), list);
    }
}

void EnumerateDisplayModes(const QScreen* screen, std::unique_ptr<DisplayModeNode>& list)
{
    if (!screen)
        return;
    QSize const own = screen->size();
    auto offer = [&](int width, int height) {
        for (int depth : kDepths)
            CollectDisplayMode({ width, height, kPixelFormatRgb, depth }, list);
    };
    // Keeps the screen's own size from being offered twice. A 1366 x 768 screen finds its size in
    // the table, and 1280 x 800 is left out for its height; a 1500 x 1000 screen is not in the
    // table and gets its own size added at the end.
    bool ownListed = false;
    for (const auto& size : kFrameSizes) {
        if (size[0] > own.width() || size[1] > own.height())
            continue;
        offer(size[0], size[1]);
        ownListed = ownListed || (size[0] == own.width() && size[1] == own.height());
    }
    if (!ownListed && own.width() > 0 && own.height() > 0)
        offer(own.width(), own.height());
}

// Unlike StoredFullScreenScreen, this does not fall back to the primary screen for a GUID that
// matches nothing. LoadStoredChoice relies on the null to notice that the stored screen is gone.
QScreen* DisplayDeviceScreen(const std::optional<win::GUID>& guid)
{
    if (!guid)
        return QGuiApplication::primaryScreen();
    for (QScreen* screen : QGuiApplication::screens())
        if (ScreenGuid(screen) == guid)
            return screen;
    return nullptr;
}

std::string DisplayErrorText(win::HRESULT result, int line)
{
    char text[96];
    std::snprintf(text, sizeof text, "\r\nError Code: %lx - %li \n line %i", static_cast<unsigned long>(uint32_t(result)),
        long(uint32_t(result) & 0xFFFF), line);
    return text;
}

int32_t SetupFullScreenDisplay()
{
    std::string const ini = ProgramIniPath().string();
    FullScreenSettings settings;
    LoadStoredChoice(settings, ini);
    // The return value tells only whether a dialog was cancelled; whether anything is stored
    // depends on the loaded flag alone.
    int32_t const result = AskForDisplay(settings);
    if (settings.loaded)
        StoreChoice(settings, ini);
    return result;
}

} // namespace vistrel
