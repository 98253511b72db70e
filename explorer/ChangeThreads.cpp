#include "explorer/ChangeThreads.h"

#include "platform/ui/MessageWindow.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace vistrel {

bool xEventThread::Start(desktop::WaitHandle* handle)
{
    if (m_thread.joinable())
        return false;
    m_waitHandle = handle;
    m_startedEvent = std::make_unique<desktop::AutoResetEvent>();
    m_stopEvent = std::make_unique<desktop::AutoResetEvent>();
    if (!m_startedEvent->IsValid() || !m_stopEvent->IsValid()) {
        m_startedEvent.reset();
        m_stopEvent.reset();
        return false;
    }
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        m_startedEvent.reset();
        m_stopEvent.reset();
        return false;
    }
    desktop::WaitHandle* started = m_startedEvent.get();
    int index = 0;
    if (desktop::WaitForAny(std::span(&started, 1), index) != desktop::WaitResult::Signalled) {
        // Only a broken descriptor fails here; the worker still ends on
        // its stop event, so waiting for it is the safe way out.
        Stop();
        return false;
    }
    return true;
}

void xEventThread::Stop()
{
    if (!m_thread.joinable())
        return;
    m_stopEvent->Set();
    m_thread.join();
    m_startedEvent.reset();
    m_stopEvent.reset();
}

void xEventThread::Run()
{
    m_startedEvent->Set();
    std::array<desktop::WaitHandle*, 2> handles { m_stopEvent.get(), m_waitHandle };
    size_t count = m_waitHandle ? 2 : 1;
    for (;;) {
        int index = -1;
        if (desktop::WaitForAny(std::span(handles.data(), count), index) != desktop::WaitResult::Signalled) {
            // A failed wait ends the worker. The user is not asked from
            // here: a box held open by this thread would hold a Stop()
            // waiting on the user-interface thread with it.
            int error = errno;
            if (error != 0)
                qWarning("Folder watch ended: %s", std::strerror(error));
            return;
        }
        if (index == 0)
            return;
        if (!OnSignal())
            count = 1;
    }
}

xChangeThreadBase::xChangeThreadBase(const std::string& folder, QObject* targetWindow, uintptr_t cookie,
    bool watchSubtree, uint32_t filter, unsigned message)
    : m_changeHandle(desktop::ChangeNotification::Open(folder, watchSubtree, filter))
    , m_targetWindow(targetWindow)
    , m_cookie(cookie)
    , m_message(message)
{
    // A folder that cannot be watched gets no worker: there is nothing it
    // could ever report.
    if (m_changeHandle && !Start(m_changeHandle.get()))
        m_changeHandle.reset();
}

xChangeThreadBase::~xChangeThreadBase()
{
    Stop();
}

bool xChangeThreadBase::OnSignal()
{
    if (QObject* target = m_targetWindow.data())
        QCoreApplication::postEvent(target, new ui::MessageEvent(m_message, ui::WPARAM(m_cookie), 0));
    return m_changeHandle->Rearm();
}

xItemChangeThread::xItemChangeThread(const std::string& folder, QObject* targetWindow, uintptr_t cookie)
    : xChangeThreadBase(folder, targetWindow, cookie, false,
          desktop::FILE_NOTIFY_CHANGE_FILE_NAME | desktop::FILE_NOTIFY_CHANGE_DIR_NAME
              | desktop::FILE_NOTIFY_CHANGE_SIZE,
          kItemChangeMessage)
{
}

xFolderChangeThread::xFolderChangeThread(const std::string& folder, QObject* targetWindow, uintptr_t cookie)
    : xChangeThreadBase(folder, targetWindow, cookie, false, desktop::FILE_NOTIFY_CHANGE_DIR_NAME,
          kFolderChangeMessage)
{
}

xTreeChangeThread::xTreeChangeThread(const std::string& folder, QObject* targetWindow, uintptr_t cookie)
    : xChangeThreadBase(folder, targetWindow, cookie, true, desktop::FILE_NOTIFY_CHANGE_DIR_NAME,
          kTreeChangeMessage)
{
}

} // namespace vistrel
