#pragma once
// Window hooks: an object that watches and answers the messages of a window
// it does not own, without deriving from the window's class. Any number of
// hooks can be chained on one window; the one hooked last sees each message
// first and hands on what it does not consume with `HandleMessage` of the
// base, down to the window's own message handling at the chain's end.
//
// A window with hooks has one Qt event filter (`HookWindowProc`) that takes
// the numbered messages (platform/ui/MessageWindow.h) through its chain;
// Qt's other events pass it untouched, as message windows turn the ones that
// matter into messages. The map from window to chain belongs to the
// user-interface thread.
//
// When a window is destroyed every hook of it is unhooked before the
// window's own WM_NCDESTROY handling runs. A hook object unhooks itself when
// it is destroyed while still hooked.
//
// Thread: the user-interface thread.

#include "platform/ui/WinMessages.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <unordered_map>

namespace ui {

class MessageEvent;

class CSubclassWnd {
public:
    CSubclassWnd() = default;
    virtual ~CSubclassWnd();
    CSubclassWnd(const CSubclassWnd&) = delete;
    CSubclassWnd& operator=(const CSubclassWnd&) = delete;

    /// Hooks `window`; with null, unhooks. Returns true.
    bool Subclass(QWidget* window);
    /// The message entry of the hook: the base hands the message to the
    /// next hook, at the chain's end to the window itself, and returns what
    /// that returned.
    virtual LRESULT HandleMessage(win::UINT message, WPARAM wParam, LPARAM lParam);
    /// HandleMessage of the base with the message being handled.
    LRESULT PassOn();

    QWidget* Window() const { return m_window; }
    CSubclassWnd* Next() const { return m_next; }
    bool IsHooked() const { return m_window != nullptr; }

private:
    friend class CSubclassWndMap;
    QWidget* m_window = nullptr;
    CSubclassWnd* m_next = nullptr;
};

/// The message being handled on this thread, as the hook dispatcher saved it.
struct CurrentMessage {
    QWidget* window = nullptr;
    win::UINT message = WM_NULL;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};
const CurrentMessage& GetCurrentMessage();
/// Replaces the words of the message being handled (a hook that passes a
/// changed message on and restores it afterwards).
void SetCurrentMessageWords(WPARAM wParam, LPARAM lParam);

class CSubclassWndMap {
public:
    /// Puts `hook` at the head of the chain of `window`; the first hook of a
    /// window installs the dispatcher.
    void Add(QWidget* window, CSubclassWnd* hook);
    /// Unlinks `hook` from the chain of its window; the last one removes the
    /// dispatcher, so the window handles its messages alone again. A hook not
    /// in the chain changes nothing.
    void Remove(CSubclassWnd* hook);
    /// Unhooks the head until `window` has no hook.
    void RemoveAll(QWidget* window);
    /// The head of the chain of `window`; null when none.
    CSubclassWnd* Lookup(QWidget* window) const;
    size_t WindowCount() const { return m_chains.size(); }

private:
    struct Chain {
        CSubclassWnd* head = nullptr;
        QObject* dispatcher = nullptr;
        QMetaObject::Connection destroyed;
    };
    std::unordered_map<QWidget*, Chain> m_chains;
};

/// The one map of the program.
CSubclassWndMap& GetSubclassWndMap();

}  // namespace ui
