#pragma once
// Answers the program's modal dialogs with a test's own function for the
// length of a scope.

#include "controls/dialogs/DialogRun.h"

#include <utility>

namespace vistrel::testing {

struct DialogRunnerScope {
    explicit DialogRunnerScope(DialogRunner runner) { SetDialogRunner(std::move(runner)); }
    ~DialogRunnerScope() { SetDialogRunner(nullptr); }
    DialogRunnerScope(const DialogRunnerScope&) = delete;
    DialogRunnerScope& operator=(const DialogRunnerScope&) = delete;
};

} // namespace vistrel::testing
