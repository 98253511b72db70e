#pragma once
// The master's real-time FFT filter editor (command 33737): the FFT filter
// face of the first chain of the project's master pair that holds one is
// edited on a copy inside its chain; the copy stays when the editor is
// confirmed, else the filter as it was is put back.
//
// Thread: the user-interface thread.

namespace vistrel {

struct ProjektInfo;

/// Nothing without a project, a master pair or an FFT filter in it.
void EditMasterFFTFilter(ProjektInfo* project);

} // namespace vistrel
