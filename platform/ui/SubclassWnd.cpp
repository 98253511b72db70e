#include "platform/ui/SubclassWnd.h"

#include "platform/ui/MessageWindow.h"

namespace ui {

namespace {

thread_local CurrentMessage t_current;

// The event filter of a hooked window: takes every numbered message through
// the window's hook chain.
class HookWindowProc final : public QObject {
public:
    explicit HookWindowProc(QWidget* window)
        : m_window(window)
    {
    }

    /// Deletes the filter now, or when the message it is running ends.
    void Release()
    {
        if (m_depth > 0)
            m_released = true;
        else
            delete this;
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window || event->type() != MessageEvent::EventType())
            return false;
        ++m_depth;
        auto* message = static_cast<MessageEvent*>(event);
        CurrentMessage saved = t_current;
        t_current = { m_window, message->message, message->wParam, message->lParam };
        QWidget* window = m_window;
        if (message->message == WM_NCDESTROY) {
            // Unhooks everything before the window's own handling; the
            // filter itself goes when this message ends.
            GetSubclassWndMap().RemoveAll(window);
            static_cast<QObject*>(window)->event(event);
        } else if (CSubclassWnd* head = GetSubclassWndMap().Lookup(window)) {
            message->result = head->HandleMessage(message->message, message->wParam, message->lParam);
        } else {
            static_cast<QObject*>(window)->event(event);
        }
        t_current = saved;
        if (--m_depth == 0 && m_released)
            delete this;
        return true;
    }

private:
    QWidget* m_window;
    int m_depth = 0;
    bool m_released = false;
};

}  // namespace

const CurrentMessage& GetCurrentMessage() { return t_current; }

void SetCurrentMessageWords(WPARAM wParam, LPARAM lParam)
{
    t_current.wParam = wParam;
    t_current.lParam = lParam;
}

CSubclassWnd::~CSubclassWnd()
{
    // Left hooked, the chain would call a destroyed object.
    if (m_window)
        GetSubclassWndMap().Remove(this);
}

bool CSubclassWnd::Subclass(QWidget* window)
{
    if (m_window)
        GetSubclassWndMap().Remove(this);
    if (window)
        GetSubclassWndMap().Add(window, this);
    return true;
}

LRESULT CSubclassWnd::HandleMessage(win::UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_next)
        return m_next->HandleMessage(message, wParam, lParam);
    if (!m_window)
        return 0;
    // The end of the chain: the window's own message handling.
    MessageEvent event(message, wParam, lParam);
    static_cast<QObject*>(m_window)->event(&event);
    return event.result;
}

LRESULT CSubclassWnd::PassOn()
{
    const CurrentMessage& current = GetCurrentMessage();
    return CSubclassWnd::HandleMessage(current.message, current.wParam, current.lParam);
}

void CSubclassWndMap::Add(QWidget* window, CSubclassWnd* hook)
{
    if (!window || !hook)
        return;
    if (hook->m_window)
        Remove(hook);
    auto [it, isNew] = m_chains.try_emplace(window);
    Chain& chain = it->second;
    if (isNew) {
        chain.dispatcher = new HookWindowProc(window);
        window->installEventFilter(chain.dispatcher);
        // A window that is not a message window sends no WM_NCDESTROY: its
        // hooks go when the object does.
        chain.destroyed = QObject::connect(window, &QObject::destroyed, [this, window] { RemoveAll(window); });
    }
    hook->m_next = chain.head;
    hook->m_window = window;
    chain.head = hook;
}

void CSubclassWndMap::Remove(CSubclassWnd* hook)
{
    if (!hook || !hook->m_window)
        return;
    auto it = m_chains.find(hook->m_window);
    if (it == m_chains.end())
        return;
    Chain& chain = it->second;
    CSubclassWnd** link = &chain.head;
    while (*link && *link != hook)
        link = &(*link)->m_next;
    if (!*link)
        return;
    *link = hook->m_next;
    hook->m_next = nullptr;
    hook->m_window = nullptr;
    if (!chain.head) {
        QObject::disconnect(chain.destroyed);
        it->first->removeEventFilter(chain.dispatcher);
        static_cast<HookWindowProc*>(chain.dispatcher)->Release();
        m_chains.erase(it);
    }
}

void CSubclassWndMap::RemoveAll(QWidget* window)
{
    while (CSubclassWnd* head = Lookup(window))
        Remove(head);
}

CSubclassWnd* CSubclassWndMap::Lookup(QWidget* window) const
{
    auto it = m_chains.find(window);
    return it == m_chains.end() ? nullptr : it->second.head;
}

CSubclassWndMap& GetSubclassWndMap()
{
    static CSubclassWndMap map;
    return map;
}

}  // namespace ui
