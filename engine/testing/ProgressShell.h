#pragma once
// A shell service for tests that records the status-line progress calls as
// short texts ("start 1894", "draw 16384 of 0..40000", "mark 50",
// "repaint"), registered for its own lifetime.

#include "engine/samples/BlockEntry.h"
#include "engine/samples/VPointer.h"
#include "engine/services/ShellService.h"

#include <string>
#include <vector>

namespace vistrel::testing {

class ProgressShell : public ShellService {
public:
    ProgressShell() { RegisterShellService(this); }
    ~ProgressShell() override { RegisterShellService(nullptr); }
    ProgressShell(const ProgressShell&) = delete;
    ProgressShell& operator=(const ProgressShell&) = delete;

    void StartStatusProgress(int32_t textId, int32_t, int32_t) override
    {
        calls.push_back("start " + std::to_string(textId));
    }
    void DrawPointerProgress(const VPointer& pointer, const BlockEntry& block) override
    {
        calls.push_back("draw " + std::to_string(block.firstSample) + " of "
            + std::to_string(pointer.progressStart) + ".." + std::to_string(pointer.progressEnd));
    }
    void DrawProgressMark(int64_t position) override { calls.push_back("mark " + std::to_string(position)); }
    void RepaintStatusBar() override { calls.push_back("repaint"); }

    std::vector<std::string> calls;
};

} // namespace vistrel::testing
