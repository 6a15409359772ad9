/*
 * A button control for forms: it keeps its caption itself, readable with or without a native
 * window, and holds one click handler that Click runs.
 */
#pragma once

#include "classes/ClassRegistry.h"
#include "classes/Control.h"

namespace backend {
// Only pointers to it appear below, so the backend's own header is not needed here.
class ButtonPeer;
}

class TButton : public TControl {
public:
    explicit TButton(TComponent* owner);
    ~TButton() override;

    const AnsiString& Caption() const noexcept { return caption_; }
    void SetCaption(const AnsiString& caption);

    TNotifyEvent OnClick;
    void SetOnClick(TNotifyEvent handler) { OnClick = std::move(handler); }

    // What a click does: runs OnClick through the controls' event dispatch
    // (EventDispatch.h).
    void Click();

    static const ComponentClass ClassInfo;

protected:
    std::unique_ptr<backend::ControlPeer> CreatePeer(backend::FormPeer& parent,
                                                     const backend::ControlSettings& settings) override;

private:
    backend::ButtonPeer* ButtonPeer() const;
    AnsiString caption_;
};
