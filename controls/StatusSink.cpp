/*
 * Keeps one unowned pointer to the current status line and passes prompts on to it.
 */
#include "controls/StatusSink.h"

namespace vistrel {

namespace {
StatusSink* g_sink = nullptr;
}

StatusSink* GetStatusSink() { return g_sink; }

void SetStatusSink(StatusSink* sink) { g_sink = sink; }

void ShowStatusPrompt(const std::string& text)
{
    if (g_sink)
        g_sink->SetStatusText(text);
}

}  // namespace vistrel
