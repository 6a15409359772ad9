#include "classes/Application.h"

#include "backend/Backend.h"
#include "runtime/Units.h"

TApplication* Application = nullptr;

TApplication::TApplication(TComponent* owner) : TComponent(owner)
{
    SetEventFailureHandler(this);
}

TApplication::~TApplication()
{
    if (CurrentEventFailureHandler() == this)
        SetEventFailureHandler(nullptr);
}

void TApplication::Initialize()
{
    RaisingOutOfMemory([] { backend::InitializeToolkit(); });
}

void TApplication::AdoptForm(TForm& form)
{
    if (mainForm_)
        return;
    // Only closing the main window ends the loop.
    form.SetCloseNotice([this] { Terminate(); });
    mainForm_ = &form;
    mainFormComponent_ = &form;
}

void TApplication::ComponentRemoved(const TComponent* component) noexcept
{
    if (component == mainFormComponent_) {
        mainForm_ = nullptr;
        mainFormComponent_ = nullptr;
    }
}

void TApplication::Run()
{
    RaisingOutOfMemory([this] {
        if (!mainForm_)
            return;
        mainForm_->Show();
        // Only closing the main window ends the loop: minimised, on another
        // desktop or unmapped by the window manager, it is still the main window.
        while (!terminated_) {
            // A failure in one event is shown and the loop goes on: ending
            // here would close the window and lose the user's text.
            try {
                RaisingOutOfMemory([] { backend::WaitMessage(); });
            } catch (...) {
                HandleException();
            }
            if (!mainForm_)
                terminated_ = true;
        }
    });
}

void TApplication::ProcessMessages()
{
    RaisingOutOfMemory([] { backend::ProcessMessages(); });
}

void TApplication::ShowException(const Exception& exception) noexcept
{
    try {
        backend::ShowMessageBox(backend::ProgramName(), exception.Message.view());
    } catch (...) {
        // Nothing is left to show a failure of the display itself with; the
        // caller goes on as after any failure shown.
    }
}

void TApplication::HandleException() noexcept
{
    try {
        throw;
    } catch (const Exception& exception) {
        ShowException(exception);
    } catch (...) {
        // As the entry function does: nothing of a foreign object is shown,
        // and the platform's own failures are all Exceptions.
        ShowException(Exception(""));
    }
}

namespace {
void CreateApplication()
{
    Application = new TApplication(nullptr);
}

void DestroyApplication()
{
    delete Application;
    Application = nullptr;
}

const UnitRegistration kFormsUnit(&CreateApplication, &DestroyApplication);
} // namespace
