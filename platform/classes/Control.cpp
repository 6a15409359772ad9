#include "classes/Control.h"

#include "backend/Backend.h"
#include "classes/ClassRegistry.h"
#include "classes/Form.h"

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
    // The description's geometry becomes the screen's here, and only here.
    const TForm* form = parent_ ? parent_ : dynamic_cast<const TForm*>(this);
    if (!form) {
        peer_->SetBounds({left_, top_, width_, height_});
        return;
    }
    peer_->SetBounds({form->ScaleToScreen(left_), form->ScaleToScreen(top_), form->ScaleToScreen(width_),
                      form->ScaleToScreen(height_)});
}

void TControl::SetTabOrder(int value)
{
    tabOrder_ = value;
    if (parent_)
        parent_->ReorderTabs();
}

void TControl::SetParent(TForm* parent)
{
    if (parent == parent_)
        return;
    if (parent_) {
        parent_->RemoveControl(*this);
        peer_.reset();
        parent_ = nullptr;
    }
    if (!parent)
        return;
    peer_ = CreatePeer(parent->FormPeer());
    parent_ = parent;
    parent_->AddControl(*this);
    ApplyBounds();
}

void TControl::AdoptPeer(std::unique_ptr<backend::ControlPeer> peer)
{
    peer_ = std::move(peer);
    ApplyBounds();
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
