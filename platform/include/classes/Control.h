#pragma once

#include "classes/Component.h"

#include <memory>

namespace backend {
class ControlPeer;
class FormPeer;
struct ControlSettings;
}
class TForm;

// A visible control placed on a form. It keeps its settings itself, with or
// without a parent. Its native counterpart is made, with those settings,
// when its form's window is made (at once if it is placed on a form that
// already has its window), and from then on follows each change.
class TControl : public TComponent {
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    int Left() const noexcept { return left_; }
    int Top() const noexcept { return top_; }
    int Width() const noexcept { return width_; }
    int Height() const noexcept { return height_; }
    void SetLeft(int value);
    void SetTop(int value);
    void SetWidth(int value);
    void SetHeight(int value);
    void SetBounds(int left, int top, int width, int height);

    int TabOrder() const noexcept { return tabOrder_; }
    void SetTabOrder(int value);

    TForm* Parent() const noexcept { return parent_; }
    void SetParent(TForm* parent);

    bool Focused() const;
    void SetFocus();

    // Moves and sizes the native counterpart to where the bounds are on the
    // screen, as the form puts them there; its form calls it again when the
    // screen's scale changes.
    virtual void ApplyBounds();

    // What only a form does to a control's native counterpart: makes it in
    // the form's window (its own window for the form itself), reaches it,
    // and drops it.
    class PeerAttachment {
        friend class TForm;
        static void Create(TControl& control, backend::FormPeer& parent, const backend::ControlSettings& settings);
        static void Attach(TControl& control, std::unique_ptr<backend::ControlPeer> peer) noexcept;
        static void Detach(TControl& control) noexcept;
        static backend::ControlPeer* Peer(const TControl& control) noexcept { return control.peer_.get(); }
    };

    static const ComponentClass ClassInfo;

protected:
    // Makes the native counterpart as it is to appear: `settings` are the
    // bounds and font on the screen, the rest is the control's own.
    virtual std::unique_ptr<backend::ControlPeer> CreatePeer(backend::FormPeer& parent,
                                                             const backend::ControlSettings& settings) = 0;
    // Null until the form's window is made.
    backend::ControlPeer* Peer() const noexcept { return peer_.get(); }

private:
    std::unique_ptr<backend::ControlPeer> peer_;
    TForm* parent_ = nullptr;
    int left_ = 0;
    int top_ = 0;
    int width_ = 0;
    int height_ = 0;
    int tabOrder_ = -1;
};
