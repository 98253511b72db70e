/*
 * Counts nested scopes so that only the outermost one runs the begin and end hooks; polls do
 * nothing at count 0.
 */
#include "engine/core/EscapeStopsProcessing.h"

#include "engine/core/KeepProcessing.h"
#include "platform/ui/KeyTracker.h"

namespace vistrel {

namespace {

    int s_escapeScopes = 0;
    ProcessEventHooks s_eventHooks;

} // namespace

EscapeStopsProcessing::EscapeStopsProcessing()
{
    if (s_escapeScopes++ == 0) {
        // Called to use up an earlier press; the result is not needed.
        ui::KeyPressedSinceLastPoll(ui::VK_ESCAPE);
        if (s_eventHooks.begin)
            s_eventHooks.begin();
    }
}

EscapeStopsProcessing::~EscapeStopsProcessing()
{
    if (--s_escapeScopes == 0 && s_eventHooks.end)
        s_eventHooks.end();
}

bool EscapeStopsProcessing::Active() { return s_escapeScopes > 0; }

void PollEscapeDuringProcess()
{
    if (s_escapeScopes == 0)
        return;
    if (s_eventHooks.pump)
        s_eventHooks.pump();
    // Asking the key first uses up a press made while another program is in front.
    if (ui::KeyPressedSinceLastPoll(ui::VK_ESCAPE) && ui::OwnWindowInForeground())
        KeepProcessing = 0;
}

void SetProcessEventHooks(const ProcessEventHooks& hooks) { s_eventHooks = hooks; }

} // namespace vistrel
