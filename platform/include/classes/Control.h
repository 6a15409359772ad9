#pragma once

#include "classes/Component.h"

#include <memory>

namespace backend {
class ControlPeer;
class FormPeer;
}
class TForm;

// A visible control placed on a form. Its native counterpart exists from
// the moment it gets its parent; until then it only keeps its settings.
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

    static const ComponentClass ClassInfo;

protected:
    // The native counterpart, created once the control has a parent.
    virtual std::unique_ptr<backend::ControlPeer> CreatePeer(backend::FormPeer& parent) = 0;
    backend::ControlPeer* Peer() const noexcept { return peer_.get(); }
    void AdoptPeer(std::unique_ptr<backend::ControlPeer> peer);
    void ApplyBounds();

private:
    friend class TForm;
    std::unique_ptr<backend::ControlPeer> peer_;
    TForm* parent_ = nullptr;
    int left_ = 0;
    int top_ = 0;
    int width_ = 0;
    int height_ = 0;
    int tabOrder_ = -1;
};
