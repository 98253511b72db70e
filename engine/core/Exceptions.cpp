/*
 * Ties each concrete exception class to a static descriptor with its name and factory;
 * GetRuntimeClass returns it, and what() takes its text from there.
 */
#include "engine/core/Exceptions.h"

namespace vistrel {

namespace {

    CException* CreateIndexOutOfRange() { return new CIndexOutOfRangeException; }

    CException* CreateUnknown() { return new CUnknownException; }

} // namespace

const CRuntimeClass CIndexOutOfRangeException::classCIndexOutOfRangeException { "CIndexOutOfRangeException",
    &CreateIndexOutOfRange };

const CRuntimeClass CUnknownException::classCUnknownException { "CUnknownException", &CreateUnknown };

const CRuntimeClass* CIndexOutOfRangeException::GetRuntimeClass() const
{
    return &classCIndexOutOfRangeException;
}

const CRuntimeClass* CUnknownException::GetRuntimeClass() const { return &classCUnknownException; }

// A pointer is thrown, so a handler for CException& does not match.
void ThrowIndexOutOfRange() { throw new CIndexOutOfRangeException; }

} // namespace vistrel
