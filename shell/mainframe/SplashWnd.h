#pragma once
// The splash window: the skin picture "bitmaps\SplashScreen.bmp" shown while
// the main window is being created, centred on the screen's work area. It is
// made at most once per program run, and only when enabled (the command line
// can switch it off).
//
// Thread: the user-interface thread.

#include "controls/SkinPicture.h"
#include "platform/ui/MessageWindow.h"

#include <QWidget>

#include <memory>

namespace vistrel {

class CSplashWnd : public ui::MessageWindow<QWidget> {
public:
    CSplashWnd();
    ~CSplashWnd() override;

    static void EnableSplash(bool enable);
    /// Shows the splash over `mainFrame` unless disabled or already made in
    /// this run.
    static void ShowSplash(QWidget* mainFrame);
    /// Destroys the splash window and updates the main window at once.
    static void HideSplash();
    /// The splash while it is shown, else null.
    static CSplashWnd* SplashWindow();
    /// Forgets that a splash was made (tests).
    static void ResetForTests();

    /// Loads the picture (a missing file shows message 2239) and shows a
    /// frameless window of its size centred on the screen's work area. False
    /// without a picture.
    bool Create(QWidget* mainFrame);
    const SkinPicture* Picture() const { return m_picture.get(); }

    ui::LRESULT WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override;

private:
    std::unique_ptr<SkinPicture> m_picture;
};

}  // namespace vistrel
