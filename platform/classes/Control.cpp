/*
 * Implements a control's geometry, tab order, parent and native peer. Setters store the
 * description's values and pass them on only when there is a peer or parent to take them. The
 * parent form scales the bounds, sorts the tab order and has peers made through PeerAttachment.
 */
#include "classes/Control.h"

#include "backend/Backend.h"
#include "classes/ClassRegistry.h"
#include "classes/Form.h"

#include <utility>

const ComponentClass TControl::ClassInfo("TControl", &TComponent::ClassInfo, nullptr,
                                         {
                                             IntegerProperty("Left", &TControl::SetLeft),
                                             IntegerProperty("Top", &TControl::SetTop),
                                             IntegerProperty("Width", &TControl::SetWidth),
                                             IntegerProperty("Height", &TControl::SetHeight),
                                             IntegerProperty("TabOrder", &TControl::SetTabOrder),
                                         });

TControl::TControl(TComponent* owner) : TComponent(owner) {}

TControl::~TControl()
{
    // Otherwise the form would keep a pointer to a destroyed control in its list.
    if (parent_)
        parent_->RemoveControl(*this);
}

void TControl::SetLeft(int value)
{
    SetBounds(value, top_, width_, height_);
}

void TControl::SetTop(int value)
{
    SetBounds(left_, value, width_, height_);
}

void TControl::SetWidth(int value)
{
    SetBounds(left_, top_, value, height_);
}

void TControl::SetHeight(int value)
{
    SetBounds(left_, top_, width_, value);
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    ApplyBounds();
}

void TControl::ApplyBounds()
{
    if (!peer_)
        return;
    // A form has no parent and scales its own bounds; a control that is neither placed nor a form
    // uses them unscaled.
    const TForm* form = parent_ ? parent_ : dynamic_cast<const TForm*>(this);
    peer_->SetBounds(form ? form->ScreenBounds(*this) : backend::Bounds{left_, top_, width_, height_});
}

void TControl::SetTabOrder(int value)
{
    tabOrder_ = value;
    // Without a parent the value just waits: InsertControl sorts the list when the control is
    // placed.
    if (parent_)
        parent_->ReorderTabs();
}

void TControl::SetParent(TForm* parent)
{
    if (parent == parent_)
        return;
    if (parent_) {
        // The peer was made for the old form's window, so it is dropped here; the new form makes
        // another at once if it has a window, or later in CreateNativeWindow.
        parent_->RemoveControl(*this);
        peer_.reset();
        parent_ = nullptr;
    }
    if (!parent)
        return;
    parent->InsertControl(*this); // a control that cannot be made there is not placed there
    parent_ = parent;
}

void TControl::PeerAttachment::Create(TControl& control, backend::FormPeer& parent,
                                      const backend::ControlSettings& settings)
{
    control.peer_ = control.CreatePeer(parent, settings);
}

void TControl::PeerAttachment::Attach(TControl& control, std::unique_ptr<backend::ControlPeer> peer) noexcept
{
    control.peer_ = std::move(peer);
}

void TControl::PeerAttachment::Detach(TControl& control) noexcept
{
    control.peer_.reset();
}

bool TControl::Focused() const
{
    return peer_ && peer_->Focused();
}

void TControl::SetFocus()
{
    if (peer_)
        peer_->SetFocus();
}
