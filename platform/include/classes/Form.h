#pragma once

#include "classes/ClassRegistry.h"
#include "classes/Control.h"
#include "classes/Graphics.h"

#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace backend {
class FormPeer;
struct Bounds;
struct WorkArea;
}

// A published field of a form class: filled by name with the control of
// that name when the form description is read.
struct PublishedField {
    std::string_view name;
    std::function<bool(TComponent& form, TComponent& child)> assign; // false: wrong class
};

// A published method of a form class: found by name to bind an event.
struct PublishedMethod {
    std::string_view name;
    std::function<TNotifyEvent(TComponent& form)> bind;
};

class FormClass : public ComponentClass {
public:
    FormClass(std::string_view name, std::initializer_list<PublishedField> fields,
              std::initializer_list<PublishedMethod> methods);

    const std::vector<PublishedField>& Fields() const noexcept { return fields_; }
    const PublishedField* FindField(std::string_view name) const;
    const PublishedMethod* FindMethod(std::string_view name) const;

private:
    std::vector<PublishedField> fields_;
    std::vector<PublishedMethod> methods_;
};

template <class Form, class Child>
PublishedField Publish(std::string_view name, Child* Form::*member)
{
    return {name, [member](TComponent& form, TComponent& child) {
                auto* typed = dynamic_cast<Child*>(&child);
                if (!typed)
                    return false;
                static_cast<Form&>(form).*member = typed;
                return true;
            }};
}

template <class Form>
PublishedMethod Publish(std::string_view name, void (Form::*method)(TObject*))
{
    return {name, [method](TComponent& form) -> TNotifyEvent {
                auto* typed = &static_cast<Form&>(form);
                return [typed, method](TObject* sender) { (typed->*method)(sender); };
            }};
}

// The platform's form: a top-level window holding controls. Whoever creates
// it reads its layout into it (the application, from the form description
// named after its class: ReadFormResource) and then has it make its window.
class TForm : public TControl {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    const AnsiString& Caption() const noexcept { return caption_; }
    void SetCaption(const AnsiString& caption);
    TColor Color() const noexcept { return color_; }
    void SetColor(TColor color);
    const TFont& Font() const noexcept { return font_; }
    void SetFontName(const AnsiString& name);
    void SetFontHeight(int height);
    void SetFontColor(TColor color);
    void SetFontCharset(TFontCharset charset);
    void SetFontStyle(TFontStyles style);
    void SetPixelsPerInch(int value);
    int PixelsPerInch() const noexcept { return pixelsPerInch_; }
    // The density of the screen that the form's window is on (96 until the
    // window is made). Positions, sizes and the font height stay as the
    // description gives them, at PixelsPerInch; on the screen they are
    // scaled by ScreenDpi / PixelsPerInch.
    int ScreenDpi() const noexcept { return screenDpi_; }
    // A length of the description in pixels of the screen.
    int ScaleToScreen(int length) const noexcept;

    // The controls placed on the form, in tab order.
    const std::vector<TControl*>& TabOrderedControls() const noexcept { return controls_; }
    // A control's joining and leaving the form, as TControl::SetParent and
    // the control's destructor report them: the form lists the control in
    // tab order and, once it has its window, makes the control's native
    // counterpart in it. A form is not placed on a form.
    void InsertControl(TControl& control);
    void RemoveControl(TControl& control) noexcept;
    // Sorts the controls by their TabOrder again, after one changed it.
    void ReorderTabs();
    // Where a control of this form, or the form itself, is on the screen.
    // The window keeps the description's place, in the screen's pixels,
    // wherever all of it fits on its monitor's work area, and is moved and
    // then shrunk into it where it does not; a control lies inside the
    // window's client area.
    backend::Bounds ScreenBounds(const TControl& control) const;

    // Moves and sizes the window, and then its controls, where they fit.
    void ApplyBounds() override;

    // Makes the native window and its controls, each once and as the
    // properties then are, unless the window exists already. Show does it
    // too.
    void CreateNativeWindow();

    bool Visible() const;
    void Show();
    // Hides the window, then tells whoever asked for the close notice;
    // what fails in it goes to the event failure handler.
    void Close();
    // The application asks for it for its main form, to end its loop.
    void SetCloseNotice(std::function<void()> notice) { closeNotice_ = std::move(notice); }

    static const ComponentClass ClassInfo;

protected:
    std::unique_ptr<backend::ControlPeer> CreatePeer(backend::FormPeer& parent,
                                                     const backend::ControlSettings& settings) override;

private:
    void CreateControlPeer(TControl& control);
    void ApplyTabOrder();
    void ApplyFont();
    void ApplyScale();
    void ScreenDpiChanged(int dpi, const backend::Bounds& suggested);
    void FitControlsToClientArea();
    void TakeWorkArea(const backend::WorkArea& area);
    TFont ScreenFont() const;
    backend::FormPeer* FormPeer() const noexcept;

    AnsiString caption_;
    TColor color_ = clBtnFace;
    TFont font_;
    int pixelsPerInch_ = 96;
    int screenDpi_ = 96;
    // The work area of the monitor the window was made on or moved to, in
    // the units windows are placed in; empty until then.
    struct Area {
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;
    } workArea_;
    double pixelsPerUnit_ = 1;
    // As the window's peer last reported it; empty until then.
    int clientWidth_ = 0;
    int clientHeight_ = 0;
    // Whether the window was made narrower or lower than it was meant to
    // be, to fit the work area: only then are its controls cut to it.
    mutable bool narrowed_ = false;
    mutable bool lowered_ = false;
    std::vector<TControl*> controls_;
    std::function<void()> closeNotice_;
};
