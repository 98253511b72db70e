/*
 * Keeps one replaceable source function and calls it afresh for each project lookup.
 */
#include "Dsp/ui/EditorProjekt.h"

namespace vistrel {

namespace {
    EditorProjektSource g_source = nullptr;
}

void SetEditorProjektSource(EditorProjektSource source) { g_source = source; }

ProjektInfo* EditorProjekt() { return g_source ? g_source() : nullptr; }

} // namespace vistrel
