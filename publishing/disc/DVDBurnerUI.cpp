/*
 * Serves long operations through one shared object, whose stop flag, once set by the callback,
 * holds until the next BeginProgress.
 */
#include "publishing/disc/DVDBurnerUI.h"

namespace vistrel {

void DVDBurnerUI::SetProgressCallback(ProgressFunction function, uint32_t user)
{
    m_function = function;
    m_user = user;
}

win::HRESULT DVDBurnerUI::BeginProgress(const char*, int32_t start, int32_t end)
{
    m_start = start;
    m_end = end;
    m_goOn = true;
    return 0;
}

win::HRESULT DVDBurnerUI::SetProgress(int32_t position)
{
    if (!m_function)
        return 0;
    int64_t const span = int64_t(m_end) - m_start;
    // From 50 to 250, position 100 gives 50 x 100 / 200 = 25; 64 bits keep the product from
    // overflowing.
    int32_t const percent = span <= 0 ? 100 : int32_t((int64_t(position) - m_start) * 100 / span);
    if (m_function(percent, m_user) != 0)
        m_goOn = false;
    return 0;
}

DVDBurnerUI& DiscBurnerUI()
{
    static DVDBurnerUI instance;
    return instance;
}

} // namespace vistrel
