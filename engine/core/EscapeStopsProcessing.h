#pragma once
// Stopping a long offline process with Escape. While an `EscapeStopsProcessing`
// lives, every step of the status-line progress (a sample pointer's or the
// engine's own, as the passes over sample data draw it) lets the waiting
// events through the windows and, when Escape was pressed in one of the
// program's windows since, clears KeepProcessing: the pass ends after its
// current block, as its caller checks. Outside such a scope the progress steps leave events and keys
// alone (the export and the imports poll Escape themselves).
//
// Thread: the user-interface thread.

namespace vistrel {

class EscapeStopsProcessing {
public:
    /// A press of Escape from before the process is not meant for it.
    EscapeStopsProcessing();
    ~EscapeStopsProcessing();
    EscapeStopsProcessing(const EscapeStopsProcessing&) = delete;
    EscapeStopsProcessing& operator=(const EscapeStopsProcessing&) = delete;

    /// True while a scope lives.
    static bool Active();
};

/// One progress step inside a scope: the windows let the waiting events
/// through, then a press of Escape clears KeepProcessing. Nothing outside a
/// scope.
void PollEscapeDuringProcess();

/// What the windows do around a process: `begin` when the outermost scope
/// starts, `pump` at its progress steps (letting the waiting events through,
/// so that a press of Escape reaches the key tracker), `end` when it ends.
/// Without windows (null, the default) nothing is pumped.
struct ProcessEventHooks {
    void (*begin)() = nullptr;
    void (*pump)() = nullptr;
    void (*end)() = nullptr;
};
void SetProcessEventHooks(const ProcessEventHooks& hooks);

} // namespace vistrel
