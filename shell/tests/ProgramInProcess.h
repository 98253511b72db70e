#pragma once
// The program run in the test's own process, as start-up runs it, on a
// screen of 1280 x 800 or on a screen the test gives.

#include <QStringList>

#include <functional>

namespace vistrel {
class CMainFrame;
struct ScreenInfo;
}

namespace vistrel::testing {

/// Runs the program with `arguments`, calls `look` once its message loop
/// runs (the main window set to 1280 x 800 first) and closes the main
/// window after. The program's exit code; a loop that never ran to the
/// look fails the test.
int RunProgramInProcess(const QStringList& arguments, const std::function<void(CMainFrame&)>& look);
/// The same on `screen`: the main window takes the screen's work area
/// before the look.
int RunProgramInProcess(const ScreenInfo& screen, const QStringList& arguments,
                        const std::function<void(CMainFrame&)>& look);
/// The same with the main window where start-up placed it.
int RunProgramInProcessAsPlaced(const ScreenInfo& screen, const QStringList& arguments,
                                const std::function<void(CMainFrame&)>& look);

} // namespace vistrel::testing
