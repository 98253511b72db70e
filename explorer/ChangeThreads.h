#pragma once
// Folder-change watching threads: each object owns one worker thread that
// waits for a change of one folder and then posts one numbered message to
// one window; the window does the real work (re-reading the folder) on the
// user-interface thread when the message arrives, and coalesces bursts.
//
// | class                 | watches                        | posts |
// |-----------------------|--------------------------------|-------|
// | `xItemChangeThread`   | file and folder names, sizes   | 32878 |
// | `xFolderChangeThread` | folder names                   | 32880 |
// | `xTreeChangeThread`   | folder names of the whole tree | 32879 |
//
// The message's wParam is the cookie given at construction, lParam 0.
// Messages go only to a window that still exists; one already posted may
// still reach a receiver whose item is gone, so receivers check the cookie.
//
// Thread: construction and deletion on the user-interface thread. The
// constructor returns once the worker runs; deletion stops the worker and
// waits for it.

#include "platform/desktop/ChangeNotification.h"
#include "platform/desktop/WaitHandles.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace vistrel {

/// The messages the change threads post (persisted message numbers).
enum : unsigned {
    kItemChangeMessage = 32878,
    kTreeChangeMessage = 32879,
    kFolderChangeMessage = 32880,
};

/// A worker thread that waits for its stop event and one more handle and
/// calls `OnSignal` each time that handle is signalled.
class xEventThread {
public:
    xEventThread() = default;
    virtual ~xEventThread() = default;
    xEventThread(const xEventThread&) = delete;
    xEventThread& operator=(const xEventThread&) = delete;

    /// Called on the worker when the waited handle is signalled: true to
    /// keep waiting for it, false to wait for the stop event alone.
    virtual bool OnSignal() = 0;

    /// Starts the worker waiting for `handle` (null: the stop event alone)
    /// and returns once it runs. False when the events or the thread could
    /// not be made (nothing runs then). Needs: no worker running.
    bool Start(desktop::WaitHandle* handle);
    /// Signals the stop event and waits until the worker has ended; does
    /// nothing when none runs.
    void Stop();
    bool IsRunning() const { return m_thread.joinable(); }

private:
    void Run();

    std::thread m_thread;
    std::unique_ptr<desktop::AutoResetEvent> m_stopEvent;
    std::unique_ptr<desktop::AutoResetEvent> m_startedEvent;
    desktop::WaitHandle* m_waitHandle = nullptr;
};

/// A change thread: the notification, the window it posts to and the
/// cookie it posts. Deleting it stops the worker first.
class xChangeThreadBase : public xEventThread {
public:
    ~xChangeThreadBase() override;
    bool OnSignal() override;
    /// False when the folder could not be watched: the object then runs no
    /// worker and posts nothing.
    bool IsWatching() const { return m_changeHandle != nullptr; }

protected:
    xChangeThreadBase(const std::string& folder, QObject* targetWindow, uintptr_t cookie, bool watchSubtree,
        uint32_t filter, unsigned message);

private:
    std::unique_ptr<desktop::ChangeNotification> m_changeHandle;
    QPointer<QObject> m_targetWindow;
    uintptr_t m_cookie = 0;
    unsigned m_message = 0;
};

/// Names and sizes of the files and folders of one folder; posts 32878.
class xItemChangeThread : public xChangeThreadBase {
public:
    xItemChangeThread(const std::string& folder, QObject* targetWindow, uintptr_t cookie);
};

/// Names of the folders of one folder; posts 32880.
class xFolderChangeThread : public xChangeThreadBase {
public:
    xFolderChangeThread(const std::string& folder, QObject* targetWindow, uintptr_t cookie);
};

/// Names of the folders anywhere below one folder (a drive root); posts
/// 32879.
class xTreeChangeThread : public xChangeThreadBase {
public:
    xTreeChangeThread(const std::string& folder, QObject* targetWindow, uintptr_t cookie);
};

} // namespace vistrel
