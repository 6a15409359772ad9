#include "classes/Form.h"

#include "backend/Backend.h"
#include "classes/EventDispatch.h"
#include "ScreenFit.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {
const std::vector<std::pair<std::string_view, TColor>> kColorNames = {
    {"clBtnFace", clBtnFace}, {"clWindow", clWindow}, {"clWindowText", clWindowText},
    {"clBtnText", clBtnText}, {"clBlack", clBlack},   {"clWhite", clWhite},
};

const std::vector<std::pair<std::string_view, TFontCharset>> kCharsetNames = {
    {"DEFAULT_CHARSET", TFontCharset::Default},
    {"ANSI_CHARSET", TFontCharset::Ansi},
};

// The style is built afresh from the set rather than added to the form's current one. It is handed
// over only after each name has been recognised, so an unknown one leaves the form's style as it
// was.
PropertyInfo FontStyleProperty()
{
    return {"Font.Style", [](TComponent& c, const PropertyValue& v, const FormBinding&) {
                RequireKind(v, PropertyValue::Kind::Set);
                TFontStyles style;
                for (const auto& item : v.items) {
                    if (item == "fsBold")
                        style.bold = true;
                    else if (item == "fsItalic")
                        style.italic = true;
                    else if (item == "fsUnderline")
                        style.underline = true;
                    else if (item == "fsStrikeOut")
                        style.strikeOut = true;
                    else
                        throw EPropertyError(AnsiString("unknown identifier '" + item + "' in font style"));
                }
                // The cast relies on this property standing in TForm's own table, which is
                // searched only for forms.
                static_cast<TForm&>(c).SetFontStyle(style);
            }};
}

// What the designer writes that nothing here depends on: a description may
// carry it, so it is read and its value checked as any other, then dropped.
PropertyInfo CheckedBooleanProperty(std::string_view name)
{
    return {name, [](TComponent&, const PropertyValue& v, const FormBinding&) { RequireBoolean(v); }};
}

PropertyInfo CheckedIntegerProperty(std::string_view name)
{
    return {name, [](TComponent&, const PropertyValue& v, const FormBinding&) { RequireInt(v); }};
}

// The program's icon, which every window of it shows.
constexpr std::string_view kProgramIcon = "MAINICON";

const char* const kFormOnForm = "A form cannot be placed on another form";
} // namespace

const ComponentClass TForm::ClassInfo("TForm", &TControl::ClassInfo, nullptr,
                                      {
                                          StringProperty("Caption", &TForm::SetCaption),
                                          IdentifierProperty("Color", kColorNames, &TForm::SetColor),
                                          IdentifierProperty("Font.Charset", kCharsetNames, &TForm::SetFontCharset),
                                          IdentifierProperty("Font.Color", kColorNames, &TForm::SetFontColor),
                                          IntegerProperty("Font.Height", &TForm::SetFontHeight),
                                          StringProperty("Font.Name", &TForm::SetFontName),
                                          FontStyleProperty(),
                                          CheckedBooleanProperty("OldCreateOrder"),
                                          IntegerProperty("PixelsPerInch", &TForm::SetPixelsPerInch),
                                          CheckedIntegerProperty("TextHeight"),
                                      });

// With no factory, a form class never enters the registry, so a description cannot create one as a
// child object. Its own property table is empty; lookups go on to TForm's through the parent
// pointer.
FormClass::FormClass(std::string_view name, std::initializer_list<PublishedField> fields,
                     std::initializer_list<PublishedMethod> methods)
    : ComponentClass(name, &TForm::ClassInfo, nullptr, {}), fields_(fields), methods_(methods)
{
}

const PublishedField* FormClass::FindField(std::string_view name) const
{
    for (const auto& field : fields_)
        if (field.name == name)
            return &field;
    return nullptr;
}

const PublishedMethod* FormClass::FindMethod(std::string_view name) const
{
    for (const auto& method : methods_)
        if (method.name == name)
            return &method;
    return nullptr;
}

TForm::TForm(TComponent* owner) : TControl(owner) {}

// SetParent(nullptr) takes the control out of controls_, which is what ends the loop. Controls are
// not deleted here: those the form owns are deleted afterwards by TComponent's destructor.
TForm::~TForm()
{
    // Child windows go before the window that holds them.
    while (!controls_.empty())
        controls_.front()->SetParent(nullptr);
}

backend::FormPeer* TForm::FormPeer() const noexcept
{
    // The cast holds because a form's peer comes from CreateFormPeer alone; the CreatePeer
    // override throws.
    return static_cast<backend::FormPeer*>(Peer());
}

void TForm::CreateNativeWindow()
{
    if (Peer())
        return;
    // Where the description puts the window decides the density it is made
    // for; it is then made at the size it is to have on that screen.
    screenDpi_ = backend::ScreenDpiAt({Left(), Top(), Width(), Height()});
    TakeWorkArea(backend::WorkAreaAt({Left(), Top(), ScaleToScreen(Width()), ScaleToScreen(Height())}));
    const backend::FormSettings settings{ScreenBounds(*this), caption_.view(), color_, ScreenFont(), kProgramIcon};
    PeerAttachment::Attach(*this, backend::CreateFormPeer(settings, [this] { Close(); }));
    try {
        const backend::Bounds client = FormPeer()->ClientArea();
        clientWidth_ = client.width;
        clientHeight_ = client.height;
        for (TControl* control : controls_)
            CreateControlPeer(*control);
        ApplyTabOrder();
    } catch (...) {
        // Nothing native is left of a window that could not be made whole;
        // child windows go before the window that holds them.
        for (TControl* control : controls_)
            PeerAttachment::Detach(*control);
        PeerAttachment::Detach(*this);
        screenDpi_ = 96;
        TakeWorkArea({});
        clientWidth_ = clientHeight_ = 0;
        throw;
    }
    FormPeer()->SetScreenDpiHandler(
        [this](int dpi, const backend::Bounds& suggested) { ScreenDpiChanged(dpi, suggested); });
}

void TForm::CreateControlPeer(TControl& control)
{
    PeerAttachment::Create(control, *FormPeer(), {ScreenBounds(control), ScreenFont()});
}

void TForm::TakeWorkArea(const backend::WorkArea& area)
{
    workArea_ = {area.bounds.left, area.bounds.top, area.bounds.width, area.bounds.height};
    pixelsPerUnit_ = area.pixelsPerUnit > 0 ? area.pixelsPerUnit : 1;
}

// The description's geometry becomes the screen's here, and only here. The
// window's place is the screen's pixels as the description gives them, at
// any density: only its size grows with the density.
backend::Bounds TForm::ScreenBounds(const TControl& control) const
{
    if (&control == this) {
        const auto place = [this](int pixels) {
            return pixelsPerUnit_ == 1 ? pixels : static_cast<int>(std::lround(pixels / pixelsPerUnit_));
        };
        const backend::Bounds designed{place(Left()), place(Top()), ScaleToScreen(Width()), ScaleToScreen(Height())};
        const backend::Bounds fitted =
            screen_fit::FitWindow(designed, {workArea_.left, workArea_.top, workArea_.width, workArea_.height});
        narrowed_ = fitted.width < designed.width;
        lowered_ = fitted.height < designed.height;
        return fitted;
    }
    const backend::Bounds scaled{ScaleToScreen(control.Left()), ScaleToScreen(control.Top()),
                                 ScaleToScreen(control.Width()), ScaleToScreen(control.Height())};
    // A window as large as it is meant to be keeps its controls as they are
    // described, even those that its description puts past its edges.
    return screen_fit::FitControl(scaled, narrowed_ ? clientWidth_ : 0, lowered_ ? clientHeight_ : 0);
}

void TForm::ApplyBounds()
{
    TControl::ApplyBounds();
    FitControlsToClientArea();
}

// The client area is known for sure only once a window manager has framed
// the window, and changes with the window's size: the controls follow it.
void TForm::FitControlsToClientArea()
{
    auto* peer = FormPeer();
    if (!peer)
        return;
    const backend::Bounds client = peer->ClientArea();
    if (client.width == clientWidth_ && client.height == clientHeight_)
        return;
    clientWidth_ = client.width;
    clientHeight_ = client.height;
    for (TControl* control : controls_)
        control->ApplyBounds();
}

void TForm::SetCaption(const AnsiString& caption)
{
    caption_ = caption;
    if (auto* peer = FormPeer())
        peer->SetCaption(caption_.view());
}

void TForm::SetColor(TColor color)
{
    color_ = color;
    if (auto* peer = FormPeer())
        peer->SetColor(color_);
}

void TForm::SetFontName(const AnsiString& name)
{
    font_.Name = name;
    ApplyFont();
}

void TForm::SetFontHeight(int height)
{
    font_.Height = height;
    ApplyFont();
}

void TForm::SetFontColor(TColor color)
{
    font_.Color = color;
    ApplyFont();
}

void TForm::SetFontCharset(TFontCharset charset)
{
    font_.Charset = charset;
    ApplyFont();
}

void TForm::SetFontStyle(TFontStyles style)
{
    font_.Style = style;
    ApplyFont();
}

int TForm::ScaleToScreen(int length) const noexcept
{
    // Equal densities need no arithmetic, and a zero or negative pixelsPerInch_ from a description
    // must not reach the division.
    if (screenDpi_ == pixelsPerInch_ || pixelsPerInch_ <= 0)
        return length;
    // Rounded half away from zero, so that a negative font height scales
    // as its magnitude does.
    const long long product = static_cast<long long>(length) * screenDpi_;
    // For example, 13 at 96 per inch on a 144 dpi screen gives 1872 + 48 = 1920, divided by 96 is
    // 20; -13 gives -20. The product is kept in long long because it can exceed an int.
    const long long half = pixelsPerInch_ / 2;
    return static_cast<int>(product >= 0 ? (product + half) / pixelsPerInch_ : (product - half) / pixelsPerInch_);
}

TFont TForm::ScreenFont() const
{
    // Only the copy is scaled. font_ keeps the description's height, so repeated density changes
    // do not pile up rounding errors.
    TFont font = font_;
    font.Height = ScaleToScreen(font_.Height);
    return font;
}

void TForm::ApplyFont()
{
    auto* peer = FormPeer();
    if (!peer)
        return;
    const TFont font = ScreenFont();
    peer->SetFont(font);
    // No null check is needed: CreateNativeWindow gives each listed control a peer, and
    // InsertControl makes the peer before listing a control.
    for (TControl* control : controls_)
        PeerAttachment::Peer(*control)->SetFont(font);
}

void TForm::ApplyScale()
{
    // Without a window there is nothing to rescale; CreateNativeWindow will use the new ratio.
    if (!FormPeer())
        return;
    ApplyFont();
    for (TControl* control : controls_)
        control->ApplyBounds();
    // This puts the window back at the description's position and size, unlike ScreenDpiChanged,
    // which takes the frame the system suggests.
    ApplyBounds();
}

void TForm::SetPixelsPerInch(int value)
{
    pixelsPerInch_ = value;
    ApplyScale();
}

void TForm::ScreenDpiChanged(int dpi, const backend::Bounds& suggested)
{
    if (dpi <= 0 || dpi == screenDpi_)
        return;
    screenDpi_ = dpi;
    ApplyFont();
    for (TControl* control : controls_)
        control->ApplyBounds();
    // Where the window now is is the user's doing: take the system's
    // frame for it rather than the description's position, kept on the
    // monitor it went to.
    const backend::WorkArea area = backend::WorkAreaAt(suggested);
    TakeWorkArea(area);
    const backend::Bounds fitted = screen_fit::FitWindow(suggested, area.bounds);
    narrowed_ = fitted.width < suggested.width;
    lowered_ = fitted.height < suggested.height;
    FormPeer()->SetBounds(fitted);
    clientWidth_ = clientHeight_ = -1; // whatever the client area now is, the controls follow it
    FitControlsToClientArea();
}

void TForm::InsertControl(TControl& control)
{
    // Refused before anything changes, so the form's list and windows are untouched.
    if (dynamic_cast<const TForm*>(&control))
        throw Exception(kFormOnForm);
    // The peer comes before the listing: if making it throws, the control is not in controls_, and
    // the list never holds a control without a peer while the window exists.
    if (FormPeer())
        CreateControlPeer(control);
    controls_.push_back(&control);
    ReorderTabs();
}

void TForm::RemoveControl(TControl& control) noexcept
{
    controls_.erase(std::remove(controls_.begin(), controls_.end(), &control), controls_.end());
}

void TForm::ReorderTabs()
{
    // Controls without a tab order of their own keep their place at the end.
    std::stable_sort(controls_.begin(), controls_.end(), [](const TControl* a, const TControl* b) {
        // As unsigned, -1 becomes the largest value and sorts last: orders 2, -1, 0 end up as 0,
        // 2, -1. The stable sort keeps controls with equal orders in the sequence they had.
        const unsigned ka = static_cast<unsigned>(a->TabOrder());
        const unsigned kb = static_cast<unsigned>(b->TabOrder());
        return ka < kb;
    });
    ApplyTabOrder();
}

// Hands the peers over in the order of controls_ without sorting, so the list must already be in
// order; ReorderTabs sees to that at each insertion and each change of TabOrder.
void TForm::ApplyTabOrder()
{
    auto* peer = FormPeer();
    if (!peer)
        return;
    std::vector<backend::ControlPeer*> peers;
    peers.reserve(controls_.size());
    for (TControl* control : controls_)
        peers.push_back(PeerAttachment::Peer(*control));
    peer->SetTabOrder(peers);
}

bool TForm::Visible() const
{
    const auto* peer = FormPeer();
    return peer && peer->Visible();
}

void TForm::Show()
{
    CreateNativeWindow();
    FormPeer()->Show();
    FitControlsToClientArea();
    if (!controls_.empty())
        controls_.front()->SetFocus();
}

void TForm::Close()
{
    // Closing only hides the window: the peers and controls stay, so Show can bring it back. The
    // notice follows the hiding; for the main form it is what TApplication uses to end its loop.
    DispatchEvent([this] {
        RaisingOutOfMemory([this] {
            if (auto* peer = FormPeer())
                peer->Hide();
            if (closeNotice_)
                closeNotice_();
        });
    });
}

// A form's window is made by CreateNativeWindow, not the way a control's peer is, so this path is
// refused.
std::unique_ptr<backend::ControlPeer> TForm::CreatePeer(backend::FormPeer&, const backend::ControlSettings&)
{
    throw Exception(kFormOnForm);
}
