// Implements: the push button (backend::ButtonPeer), a native BUTTON whose
// clicks Windows reports. Does not: Enter on a focused button; the form's
// keys do that (FormPeer.cpp).

#include "Peer.h"

#include <string>

namespace win32_backend {
namespace {

class Win32ButtonPeer final : public Win32Control<backend::ButtonPeer> {
public:
    Win32ButtonPeer(backend::FormPeer& parent, const backend::ControlSettings& settings, std::string_view caption,
                    std::function<void()> onClick)
        : onClick_(std::move(onClick))
    {
        Attach(CreateChild(parent, "BUTTON", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, settings.bounds,
                           caption));
        ApplyFont(settings.font);
    }

    void SetCaption(std::string_view caption) override { SetWindowTextA(Handle(), std::string(caption).c_str()); }

    void OnCommand(WORD code) override
    {
        if (code == BN_CLICKED)
            onClick_();
    }

    bool IsPushButton() const override { return true; }

private:
    std::function<void()> onClick_;
};

} // namespace
} // namespace win32_backend

std::unique_ptr<backend::ButtonPeer> backend::CreateButtonPeer(FormPeer& parent, const ControlSettings& settings,
                                                             std::string_view caption, std::function<void()> onClick)
{
    return std::make_unique<win32_backend::Win32ButtonPeer>(parent, settings, caption, std::move(onClick));
}
