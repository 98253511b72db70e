#pragma once
// The root interface of reference-counted objects, the class factory of
// in-process servers, and a base that counts references for the classes that
// implement them. The rules are the usual ones: each AddRef is matched by a
// Release, an interface handed out through an out pointer already carries a
// reference for the receiver, and QueryInterface answers IID_IUnknown with
// the same pointer every time for one object.

#include "platform/win/WinTypes.h"

#include <atomic>
#include <cassert>
#include <tuple>

namespace win {

using REFIID = const IID&;
using REFCLSID = const CLSID&;

/// {00000000-0000-0000-C000-000000000046}
constexpr IID IID_IUnknown = { 0x00000000, 0x0000, 0x0000, { 0xC0, 0, 0, 0, 0, 0, 0, 0x46 } };
/// {00000001-0000-0000-C000-000000000046}
constexpr IID IID_IClassFactory = { 0x00000001, 0x0000, 0x0000, { 0xC0, 0, 0, 0, 0, 0, 0, 0x46 } };

class IUnknown {
public:
    /// Stores in `*object` the object's interface `iid` with a new reference
    /// and returns S_OK. E_POINTER when `object` is null; E_NOINTERFACE when
    /// the object has no such interface, with `*object` set to null.
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    /// Both return the new count, for diagnostics only.
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    // Objects end through Release, never through a delete of an interface.
    ~IUnknown() = default;
};

class IClassFactory : public IUnknown {
public:
    /// Creates an object of the factory's class and stores its interface
    /// `iid` in `*object`. CLASS_E_NOAGGREGATION when `outer` is not null.
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
    /// Keeps the server loaded while `lock` is TRUE (counted).
    virtual HRESULT LockServer(BOOL lock) = 0;

protected:
    ~IClassFactory() = default;
};

/// Reference counting and QueryInterface for a class implementing one or
/// more interfaces. The count is atomic and starts at 1, which belongs to
/// whoever created the object; the object deletes itself when it reaches 0.
/// A class answers further interfaces by overriding `FindInterface`:
///
///     void* FindInterface(REFIID iid) override
///     {
///         if (iid == IID_IFoo)
///             return static_cast<IFoo*>(this);
///         return ComObject::FindInterface(iid);
///     }
template <class... Interfaces> class ComObject : public Interfaces... {
public:
    ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        void* found = FindInterface(iid);
        *object = found;
        if (!found)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }

    ULONG AddRef() override { return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1; }

    ULONG Release() override
    {
        ULONG const left = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        assert(left + 1 != 0 && "Release without a reference");
        if (left == 0)
            delete this;
        return left;
    }

protected:
    virtual ~ComObject() = default;

    /// The pointer to hand out for `iid` (without a new reference), or null.
    /// This base answers IID_IUnknown with the first interface.
    virtual void* FindInterface(REFIID iid)
    {
        using First = std::tuple_element_t<0, std::tuple<Interfaces...>>;
        if (iid == IID_IUnknown)
            return static_cast<IUnknown*>(static_cast<First*>(this));
        return nullptr;
    }

private:
    std::atomic<ULONG> m_refCount { 1 };
};

} // namespace win
