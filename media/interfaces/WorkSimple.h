#pragma once
// The progress object handed to a reader's audio extraction: it drives the
// status-bar progress and stops the extraction when Escape is pressed.

#include "media/interfaces/ExportInterfaces.h"

#include <functional>

namespace vistrel {

/// String-table text shown while importing ("Importing...").
constexpr long kTextImporting = 1899;

class CWorkSimple final : public WorkSimpleCallback {
public:
    /// `escapeDown` answers whether Escape is down or was pressed since the
    /// last poll. Without one nothing cancels: this system has no key state
    /// that can be read outside a window's key events.
    explicit CWorkSimple(std::function<bool()> escapeDown = {});

    /// Polls Escape once (discarding the answer) and starts the status-bar
    /// progress over the low 32 bits of `minimum`..`maximum` with the text
    /// "Importing..."; `text` is not shown. S_OK.
    win::HRESULT Begin(const char* text, int64_t minimum, int64_t maximum, int32_t reserved) override;
    /// E_FAIL when Escape is down; else moves the progress to the low 32
    /// bits of `position` and answers S_OK.
    win::HRESULT Position(int64_t position) override;
    /// Ends the progress. S_OK.
    win::HRESULT End() override;

private:
    bool EscapeDown() const { return m_escapeDown && m_escapeDown(); }
    std::function<bool()> m_escapeDown;
};

} // namespace vistrel
