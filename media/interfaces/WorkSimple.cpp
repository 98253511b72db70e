/*
 * Passes the progress of an audio extraction to the status bar and turns Escape into a failure
 * code.
 */
#include "media/interfaces/WorkSimple.h"

#include "engine/samples/VPointer.h"

#include <utility>

namespace vistrel {

CWorkSimple::CWorkSimple(std::function<bool()> escapeDown)
    : m_escapeDown(std::move(escapeDown))
{
}

// The poll uses up an Escape pressed earlier, which Position would otherwise take for a cancel.
win::HRESULT CWorkSimple::Begin(const char*, int64_t minimum, int64_t maximum, int32_t)
{
    (void)EscapeDown();
    StartProgress(int32_t(uint32_t(minimum)), int32_t(uint32_t(maximum)), kTextImporting, 0, 0);
    return win::S_OK;
}

win::HRESULT CWorkSimple::Position(int64_t position)
{
    if (EscapeDown())
        return win::E_FAIL;
    ShowProgress(int32_t(uint32_t(position)));
    return win::S_OK;
}

win::HRESULT CWorkSimple::End()
{
    EndProgress();
    return win::S_OK;
}

} // namespace vistrel
