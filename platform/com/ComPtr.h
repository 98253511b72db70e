#pragma once
// An owning pointer to a reference-counted interface.

#include "platform/com/Unknown.h"

#include <utility>

namespace win {

/// Holds one reference to an interface `T`: taking a pointer adds a
/// reference, letting go releases it. `Attach` takes over a reference the
/// caller already owns (a new object, or one from an out pointer).
template <class T> class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) { }
    explicit ComPtr(T* p)
        : m_p(p)
    {
        if (m_p)
            m_p->AddRef();
    }
    ComPtr(const ComPtr& other)
        : ComPtr(other.m_p)
    {
    }
    ComPtr(ComPtr&& other) noexcept
        : m_p(std::exchange(other.m_p, nullptr))
    {
    }
    ~ComPtr() { Reset(); }

    ComPtr& operator=(const ComPtr& other)
    {
        ComPtr(other).Swap(*this);
        return *this;
    }
    ComPtr& operator=(ComPtr&& other) noexcept
    {
        ComPtr(std::move(other)).Swap(*this);
        return *this;
    }

    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }

    /// Releases the held interface, if any.
    void Reset()
    {
        if (T* p = std::exchange(m_p, nullptr))
            p->Release();
    }
    /// Takes over one reference to `p` without adding one.
    void Attach(T* p)
    {
        Reset();
        m_p = p;
    }
    /// Gives up the held reference to the caller, who must release it.
    T* Detach() { return std::exchange(m_p, nullptr); }
    /// Releases the held interface and returns the slot, for calls that hand
    /// out an interface through a `T**` or `void**` out pointer.
    T** ReleaseAndGetAddressOf()
    {
        Reset();
        return &m_p;
    }
    void** ReleaseAndGetVoidAddress()
    {
        Reset();
        return reinterpret_cast<void**>(&m_p);
    }

    /// Asks the held object for its interface `iid` of type `U`.
    template <class U> HRESULT As(REFIID iid, ComPtr<U>& out) const
    {
        if (!m_p) {
            out.Reset();
            return E_POINTER;
        }
        return m_p->QueryInterface(iid, out.ReleaseAndGetVoidAddress());
    }

    void Swap(ComPtr& other) noexcept { std::swap(m_p, other.m_p); }

private:
    T* m_p = nullptr;
};

} // namespace win
