// Implements: the form's window (backend::FormPeer): caption, colour, icon,
// tab order with Tab and Shift+Tab, Enter on a focused button, the focus kept
// across activation, density changes. Does not: close on Escape, nor click
// a button that does not have the focus.

#include "Peer.h"

#include <algorithm>
#include <string>
#include <vector>

namespace win32_backend {
namespace {

// Gives a form its native window and turns what Windows sends to it into calls on the program's
// handlers. FormProc finds the peer through the pointer that Attach stored in the window and hands
// the message to its OnMessage, which passes control notifications on to the control's own peer.
// Keys take another path: PreTranslateFormMessage looks at a key message before the focused
// control gets it, and moves the focus or clicks a button. Controls are made by CreateChild as
// children of the form's window, so that their notifications arrive there.
constexpr char kFormClass[] = "cpuidviewForm";

LRESULT CALLBACK FormProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Registered once, by the first form: the icon is the program's.
void RegisterFormClass(std::string_view icon)
{
    // The static runs its initialiser once, so the icon of later forms has no effect on the class.
    static const bool registered = [icon] {
        WNDCLASSEXA cls{};
        cls.cbSize = sizeof cls;
        cls.lpfnWndProc = &FormProc;
        cls.hInstance = GetModuleHandleA(nullptr);
        cls.hIcon = icon.empty() ? nullptr : LoadIconA(cls.hInstance, std::string(icon).c_str());
        cls.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)); // IDC_ARROW
        cls.hbrBackground = nullptr; // painted with the form's own colour
        cls.lpszClassName = kFormClass;
        return RegisterClassExA(&cls) != 0;
    }();
    (void)registered;
}

int SystemColorIndex(TSystemColor named)
{
    switch (named) {
    case TSystemColor::BtnFace: return COLOR_BTNFACE;
    case TSystemColor::BtnText: return COLOR_BTNTEXT;
    case TSystemColor::Window: return COLOR_WINDOW;
    case TSystemColor::WindowText: return COLOR_WINDOWTEXT;
    }
    return COLOR_BTNFACE;
}

COLORREF ToColorRef(TColor color)
{
    // A system colour is looked up at this moment; a brush made from the result keeps that RGB
    // value.
    if (color.IsSystem())
        return GetSysColor(SystemColorIndex(color.Named()));
    return RGB(color.Red(), color.Green(), color.Blue());
}

class Win32FormPeer final : public Win32Control<backend::FormPeer> {
public:
    Win32FormPeer(const backend::FormSettings& settings, std::function<void()> onCloseRequest)
        : onCloseRequest_(std::move(onCloseRequest))
    {
        RegisterFormClass(settings.icon);
        // Made before the window is attached, so that the first erase to reach OnMessage finds it;
        // the class itself has no background brush.
        brush_ = CreateSolidBrush(ToColorRef(settings.color));
        const backend::Bounds& b = settings.bounds;
        // Without WS_VISIBLE the window stays hidden until Show. WS_CLIPCHILDREN keeps the
        // background fill from painting over the controls.
        HWND hwnd = CreateWindowExA(0, kFormClass, std::string(settings.caption).c_str(),
                                    WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, b.left, b.top, b.width, b.height, nullptr,
                                    nullptr, GetModuleHandleA(nullptr), nullptr);
        // Messages sent during creation come before this and go to DefWindowProcA, as FormProc
        // finds no peer yet.
        Attach(hwnd);
        ApplyFont(settings.font);
    }

    ~Win32FormPeer() override
    {
        // The window still exists here. The base destructor, which runs next, clears the window's
        // pointer to the peer before destroying it, so no late message reaches this brush.
        if (brush_)
            DeleteObject(brush_);
    }

    void SetCaption(std::string_view caption) override { SetWindowTextA(Handle(), std::string(caption).c_str()); }

    void SetColor(TColor color) override
    {
        if (brush_)
            DeleteObject(brush_);
        brush_ = CreateSolidBrush(ToColorRef(color));
        // TRUE asks for the background to be erased too, which brings WM_ERASEBKGND and with it
        // the new brush.
        InvalidateRect(Handle(), nullptr, TRUE);
    }

    void SetTabOrder(std::span<backend::ControlPeer* const> controls) override
    {
        tabOrder_.clear();
        // The first control goes to the top and each later one behind the one before: for A, B, C,
        // A is placed at HWND_TOP, B after A, C after B.
        HWND previous = HWND_TOP;
        for (backend::ControlPeer* control : controls) {
            auto* window = dynamic_cast<Win32Window*>(control);
            if (!window)
                continue;
            tabOrder_.push_back(window->Handle());
            // The z-order of child windows is the order Windows itself tabs in.
            SetWindowPos(window->Handle(), previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            previous = window->Handle();
        }
    }

    void Show() override
    {
        ShowWindow(Handle(), SW_SHOWNORMAL);
        UpdateWindow(Handle());
    }

    void SetScreenDpiHandler(std::function<void(int, const backend::Bounds&)> handler) override
    {
        onScreenDpi_ = std::move(handler);
    }

    void Hide() override { ShowWindow(Handle(), SW_HIDE); }
    bool Visible() const override { return IsWindowVisible(Handle()) != FALSE; }

    backend::Bounds ClientArea() const override
    {
        RECT client{};
        GetClientRect(Handle(), &client);
        // A client rectangle starts at 0, 0, so its right and bottom are the width and height.
        return {0, 0, client.right, client.bottom};
    }

    // Moves the focus to the next (or previous) control in tab order.
    void Tab(HWND from, bool backwards)
    {
        if (tabOrder_.empty())
            return;
        auto at = std::find(tabOrder_.begin(), tabOrder_.end(), from);
        std::size_t index = at == tabOrder_.end() ? 0 : static_cast<std::size_t>(at - tabOrder_.begin());
        const std::size_t count = tabOrder_.size();
        for (std::size_t step = 1; step <= count; ++step) {
            // Adding count before subtracting keeps the unsigned index from wrapping below zero:
            // with three controls, backwards from 0, step 1 gives (0 + 3 - 1) % 3 = 2. The last
            // step, 3, comes back to the start, so the search ends even if no control can take the
            // focus.
            const std::size_t next = backwards ? (index + count - step % count) % count : (index + step) % count;
            if (IsWindowEnabled(tabOrder_[next]) && IsWindowVisible(tabOrder_[next])) {
                ::SetFocus(tabOrder_[next]);
                return;
            }
        }
    }

    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
    {
        switch (message) {
        case WM_COMMAND:
            // For a control's notification lParam is its window and the high word of wParam the
            // code, such as BN_CLICKED. Menus and accelerators send 0 here and get the default
            // handling.
            if (lParam) {
                if (auto* control = FromHandle(reinterpret_cast<HWND>(lParam)))
                    control->OnCommand(HIWORD(wParam));
                return 0;
            }
            break;
        case WM_CLOSE:
            // DefWindowProcA would destroy the window at once; here the handler decides, and the
            // window lasts as long as its peer.
            onCloseRequest_();
            return 0;
        case WM_DPICHANGED:
            if (onScreenDpi_) {
                const RECT& r = *reinterpret_cast<const RECT*>(lParam);
                // The suggested frame comes as corners and is passed on as position and size: 100,
                // 50, 900, 650 becomes 100, 50, 800, 600. The window is not moved here.
                onScreenDpi_(HIWORD(wParam), {r.left, r.top, r.right - r.left, r.bottom - r.top});
                return 0;
            }
            break;
        case WM_ERASEBKGND:
            if (brush_) {
                RECT client;
                GetClientRect(Handle(), &client);
                FillRect(reinterpret_cast<HDC>(wParam), &client, brush_);
                // Tells Windows that the background is done.
                return 1;
            }
            break;
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE) {
                HWND focus = GetFocus();
                if (focus && IsChild(Handle(), focus))
                    lastFocus_ = focus;
            } else if (lastFocus_ && IsWindow(lastFocus_)) {
                ::SetFocus(lastFocus_);
                return 0;
            }
            break;
        default:
            break;
        }
        return DefWindowProcA(Handle(), message, wParam, lParam);
    }

private:
    std::function<void()> onCloseRequest_;
    std::function<void(int, const backend::Bounds&)> onScreenDpi_;
    std::vector<HWND> tabOrder_;
    HBRUSH brush_ = nullptr;
    HWND lastFocus_ = nullptr;
};

Win32FormPeer* FormOf(HWND hwnd)
{
    HWND root = GetAncestor(hwnd, GA_ROOT);
    // One byte more than the name and its terminator need: a longer class name that begins the
    // same is cut one character later and still compares unequal. The class must match before the
    // cast below, since another window's user data need not be a peer.
    char cls[sizeof kFormClass + 1] = {};
    if (!root || !GetClassNameA(root, cls, sizeof cls) || std::string_view(cls) != kFormClass)
        return nullptr;
    return static_cast<Win32FormPeer*>(Win32Window::FromHandle(root));
}

LRESULT CALLBACK FormProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (auto* form = static_cast<Win32FormPeer*>(Win32Window::FromHandle(hwnd)))
        return GuardedMessage([&] { return form->OnMessage(message, wParam, lParam); }, 0);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

} // namespace

HWND CreateChild(backend::FormPeer& parent, const char* windowClass, DWORD style, DWORD exStyle,
                 const backend::Bounds& bounds, std::string_view text)
{
    // The parent must be a Win32FormPeer; the cast does not check it.
    HWND form = static_cast<Win32FormPeer&>(parent).Handle();
    static int nextId = 100;
    // For a child window the menu argument is its id. Ids differ across all forms, but WM_COMMAND
    // finds the control by its handle.
    return CreateWindowExA(exStyle, windowClass, std::string(text).c_str(), style, bounds.left, bounds.top,
                           bounds.width, bounds.height, form,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(nextId++)), GetModuleHandleA(nullptr),
                           nullptr);
}

bool PreTranslateFormMessage(const MSG& msg)
{
    // The high bit means that the key is down; with Ctrl or Alt held, the key is left to the
    // control.
    if (msg.message != WM_KEYDOWN || (GetKeyState(VK_CONTROL) & 0x8000) || (GetKeyState(VK_MENU) & 0x8000))
        return false;
    Win32FormPeer* form = FormOf(msg.hwnd);
    if (!form)
        return false;
    if (msg.wParam == VK_TAB) {
        form->Tab(msg.hwnd, (GetKeyState(VK_SHIFT) & 0x8000) != 0);
        return true;
    }
    if (msg.wParam == VK_RETURN) {
        auto* control = Win32Window::FromHandle(msg.hwnd);
        if (control && control != static_cast<Win32Window*>(form) && control->IsPushButton()) {
            // Bit 30: the key was already down. A held Enter is one press.
            if (!(msg.lParam & (LPARAM(1) << 30)))
                SendMessageA(msg.hwnd, BM_CLICK, 0, 0);
            return true;
        }
    }
    return false;
}

} // namespace win32_backend

std::unique_ptr<backend::FormPeer> backend::CreateFormPeer(const FormSettings& settings,
                                                           std::function<void()> onCloseRequest)
{
    return std::make_unique<win32_backend::Win32FormPeer>(settings, std::move(onCloseRequest));
}
