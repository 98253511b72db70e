#pragma once
// The program's own exception classes and the throw of the index error.
//
// The exceptions travel as pointers created with new, as the class library
// does it: whoever catches one deletes it (`catch (CException* e) { ...;
// delete e; }`).

#include <exception>

namespace vistrel {

class CException;

/// The description of an exception class: its name and how to create one of
/// it without knowing the class at the call site.
struct CRuntimeClass {
    const char* m_lpszClassName;
    CException* (*m_pfnCreateObject)();
    CException* CreateObject() const { return m_pfnCreateObject(); }
};

/// Base of the program's exceptions.
class CException : public std::exception {
public:
    ~CException() override = default;
    virtual const CRuntimeClass* GetRuntimeClass() const = 0;
    const char* what() const noexcept override { return GetRuntimeClass()->m_lpszClassName; }
};

/// An index beyond the end of a table (the title presets throw it).
class CIndexOutOfRangeException : public CException {
public:
    static const CRuntimeClass classCIndexOutOfRangeException;
    ~CIndexOutOfRangeException() override = default;
    const CRuntimeClass* GetRuntimeClass() const override;
};

/// An error of no known kind. Nothing in the engine throws it.
class CUnknownException : public CException {
public:
    static const CRuntimeClass classCUnknownException;
    ~CUnknownException() override = default;
    const CRuntimeClass* GetRuntimeClass() const override;
};

/// Creates a CIndexOutOfRangeException with new and throws the pointer.
[[noreturn]] void ThrowIndexOutOfRange();

} // namespace vistrel
