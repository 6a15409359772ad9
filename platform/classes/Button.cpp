/*
 * Implements a button that keeps its own caption and handler and passes the caption to a native
 * peer when there is one. A caption set earlier is stored and handed over when CreatePeer runs.
 */
#include "classes/Button.h"

#include "backend/Backend.h"
#include "classes/EventDispatch.h"

const ComponentClass TButton::ClassInfo("TButton", &TControl::ClassInfo, &ConstructComponent<TButton>,
                                        {
                                            StringProperty("Caption", &TButton::SetCaption),
                                            EventProperty("OnClick", &TButton::SetOnClick),
                                        });

TButton::TButton(TComponent* owner) : TControl(owner) {}

TButton::~TButton() = default;

void TButton::SetCaption(const AnsiString& caption)
{
    caption_ = caption;
    if (auto* peer = ButtonPeer())
        peer->SetCaption(caption_.view());
}

void TButton::Click()
{
    if (OnClick)
        DispatchEvent([this] { OnClick(this); });
}

std::unique_ptr<backend::ControlPeer> TButton::CreatePeer(backend::FormPeer& parent,
                                                         const backend::ControlSettings& settings)
{
    // The callback holds this, so the peer must not outlive the button.
    return backend::CreateButtonPeer(parent, settings, caption_.view(), [this] { Click(); });
}

backend::ButtonPeer* TButton::ButtonPeer() const
{
    // The cast relies on CreatePeer making nothing but button peers; null stays null.
    return static_cast<backend::ButtonPeer*>(Peer());
}
