#pragma once

#include <exception>

// How the controls run an event handler (a click, a close): what escapes
// it goes to the failure handler that the application installs, and the
// control goes on. The controls know nothing of the application itself.
class EventFailureHandler {
public:
    // Called from inside a catch handler, with the exception that escaped.
    virtual void HandleEventFailure() noexcept = 0;

protected:
    ~EventFailureHandler() = default;
};

// The one handler for every control; nullptr takes it away. An exception
// that escapes an event while there is none ends the program.
void SetEventFailureHandler(EventFailureHandler* handler) noexcept;
EventFailureHandler* CurrentEventFailureHandler() noexcept;

template <class Handler>
void DispatchEvent(Handler&& handler) noexcept
{
    try {
        handler();
    } catch (...) {
        if (EventFailureHandler* failureHandler = CurrentEventFailureHandler())
            failureHandler->HandleEventFailure();
        else
            std::terminate();
    }
}
