#pragma once
// The windows during a long offline process: at the process's progress
// steps, a few times a second, the waiting events go through, so the status
// line moves and a press of Escape reaches the key tracker; clicks, other
// keys, the wheel and closing a window are dropped meanwhile, so that nothing
// changes the projects a pass is working on.
//
// Thread: the user-interface thread.

namespace vistrel {

void BeginProcessEventGate();
/// Lets the waiting events through, at most every 50 ms.
void LetEventsThroughGate();
void EndProcessEventGate();

} // namespace vistrel
