#pragma once
// The program run in the test's own process, as start-up runs it, on a
// screen of 1280 x 800.

#include <QStringList>

#include <functional>

namespace vistrel {
class CMainFrame;
}

namespace vistrel::testing {

/// Runs the program with `arguments`, calls `look` once its message loop
/// runs (the main window set to 1280 x 800 first) and closes the main
/// window after. The program's exit code; a loop that never ran to the
/// look fails the test.
int RunProgramInProcess(const QStringList& arguments, const std::function<void(CMainFrame&)>& look);

} // namespace vistrel::testing
