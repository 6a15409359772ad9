/*
 * Holds the one process-wide handler for failed events; null means none.
 */
#include "classes/EventDispatch.h"

namespace {
EventFailureHandler* installed = nullptr;
}

void SetEventFailureHandler(EventFailureHandler* handler) noexcept
{
    installed = handler;
}

EventFailureHandler* CurrentEventFailureHandler() noexcept
{
    return installed;
}
