#pragma once

#include "classes/Component.h"
#include "classes/EventDispatch.h"
#include "classes/Form.h"
#include "classes/FormResource.h"
#include "runtime/Exception.h"

#include <memory>

// The application object: owns the forms, runs the message loop, and shows
// exceptions to the user, those that escape the controls' events included.
class TApplication : public TComponent, private EventFailureHandler {
public:
    explicit TApplication(TComponent* owner);
    ~TApplication() override;

    void Initialize();

    // Creates a form of class T, reads its form description into it, has it
    // make its window, stores it in `reference` and makes the first form
    // created the main window. On a failure nothing of the form is left
    // behind and `reference` is untouched.
    template <class T>
    void CreateForm(T*& reference)
    {
        RaisingOutOfMemory([&] {
            std::unique_ptr<T> form(new T(this));
            ReadFormResource(*form, T::ClassInfo);
            form->CreateNativeWindow();
            AdoptForm(*form);
            reference = form.release();
        });
    }

    // Shows the main window and runs the message loop until it is closed.
    void Run();
    // Handles every event already waiting, then returns.
    void ProcessMessages();
    void Terminate() noexcept { terminated_ = true; }
    bool Terminated() const noexcept { return terminated_; }

    TForm* MainForm() const noexcept { return mainForm_; }

    // A modal message box with the exception's message and an OK button,
    // titled with the program's name. A box that cannot be shown is not
    // raised as a failure of its own.
    void ShowException(const Exception& exception) noexcept;
    // What the platform does with an exception that escapes an event handler:
    // shows it as the entry function would (an Exception its message,
    // anything else an empty one) and goes on. Must be called from inside a
    // catch handler.
    void HandleException() noexcept;

protected:
    void ComponentRemoved(const TComponent* component) noexcept override;

private:
    void AdoptForm(TForm& form);
    void HandleEventFailure() noexcept override { HandleException(); }

    TForm* mainForm_ = nullptr;
    const TComponent* mainFormComponent_ = nullptr;
    bool terminated_ = false;
};

// Created by the platform before the entry function and destroyed, with all
// it owns, after it returns.
extern TApplication* Application;
