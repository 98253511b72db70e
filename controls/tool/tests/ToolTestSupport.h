#pragma once
// What the tests of the tool controls share: a dialog-like owner that
// records the messages its controls send and post (with the test clock's
// time of each), the program folder with the shipped skin, an audio
// service that counts playback toggles, and saving a screenshot.

#include "controls/tests/NotifyTestSupport.h"
#include "controls/SkinFiles.h"
#include "controls/tests/SkinTestSupport.h"
#include "controls/tool/ToolPictures.h"
#include "editing/Rud4Doc.h"
#include "engine/services/AudioService.h"
#include "platform/Clock.h"
#include "platform/testing/TestPaths.h"

#include <QCoreApplication>
#include <QImage>
#include <QPalette>

#include <filesystem>
#include <string>

namespace vistrel::testing {

/// A message with the test clock's milliseconds when it arrived.
struct TimedMessage {
    win::UINT message;
    ui::WPARAM wParam;
    ui::LPARAM lParam;
    int64_t at;
};

class ToolOwner : public ui::MessageWindow<QWidget> {
public:
    ToolOwner()
    {
        resize(360, 220);
        QPalette palette;
        palette.setColor(QPalette::Window, QColor("#25272B"));
        setPalette(palette);
    }
    ui::LRESULT WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override
    {
        if (message == ui::WM_COMMAND || message >= ui::WM_USER) {
            messages.push_back({ message, wParam, lParam, ClockMillisecondsSince1970() });
            return 0;
        }
        return MessageWindow<QWidget>::WindowProc(message, wParam, lParam);
    }
    std::vector<TimedMessage> Of(win::UINT message)
    {
        QCoreApplication::processEvents();
        std::vector<TimedMessage> out;
        for (const TimedMessage& m : messages)
            if (m.message == message)
                out.push_back(m);
        return out;
    }
    std::vector<TimedMessage> messages;
};

/// Counts the playback toggles of the Space key.
class CountingAudio : public AudioService {
public:
    CountingAudio() { RegisterAudioService(this); }
    ~CountingAudio() override { RegisterAudioService(nullptr); }
    void TogglePlayback(ProjektInfo* project, int32_t holdStart) override
    {
        ++toggles;
        lastProject = project;
        lastHold = holdStart;
    }
    int toggles = 0;
    ProjektInfo* lastProject = nullptr;
    int32_t lastHold = -1;
};

/// A program folder of its own with the shipped skin in it; the picture
/// cache forgets what an earlier folder held.
class ToolSkinHome {
public:
    ToolSkinHome()
    {
        ForgetToolPictures();
        SkinFolder();
    }
    ~ToolSkinHome() { ForgetToolPictures(); }
    ProgramHome home;
};

inline std::string SaveScreenshot(QWidget& widget, const char* name)
{
    QCoreApplication::processEvents();
    std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
    const std::string path = std::string(VISTREL_SCREENSHOT_DIR) + "/" + name;
    widget.grab().toImage().save(QString::fromStdString(path));
    return path;
}

inline QColor Pixel(QWidget& widget, int x, int y)
{
    QCoreApplication::processEvents();
    return widget.grab().toImage().pixelColor(x, y);
}

}  // namespace vistrel::testing
