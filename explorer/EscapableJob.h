#pragma once
// A job that would hold the windows up (a folder listing from a slow or
// endless FTP server) runs on a thread of its own while the windows wait
// with the wait cursor: the waiting events go through, so the windows
// draw, but clicks, key presses, the wheel and closing a window are held back,
// so that nothing starts on what the job works on. Escape asks the job to
// stop, and so does the end of the session.
//
// Thread: the user-interface thread; the call returns when the job has
// ended. Without an application (tools) the job runs on the calling
// thread.

#include <atomic>
#include <functional>

namespace vistrel {

/// Runs `job` as above; `stop` is set when the user pressed Escape (or the
/// session ends) meanwhile, and the job is to end soon after it is.
/// True when the job ran to its end without being asked to stop.
bool RunEscapableJob(const std::function<void()>& job, std::atomic<bool>& stop);

} // namespace vistrel
