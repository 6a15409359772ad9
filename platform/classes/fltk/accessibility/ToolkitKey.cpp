// Assumes FLTK 1.3 (Debian 12, X11) or 1.4 (Debian 13, X11 and Wayland):
// the toolkit's key codes for the keys that type nothing are the X keysyms,
// and on X the event being handled is the toolkit's public fl_xevent.
// Implements: the key of the toolkit's current event as ToolkitKey.h says.
// On X the keyboard's code, the modifiers and the time are the X event's,
// so that a screen reader, which matches its command keys by the keyboard's
// code, recognises them. Does not: look up keysyms or codes itself in the
// X server's keyboard map, nor know the keyboard's code in a Wayland session
// (0 there: the reader then goes by the keysym).

#include "ToolkitKey.h"

#include <FL/Fl.H>
#if FL_MAJOR_VERSION == 1 && FL_MINOR_VERSION >= 4
#define FL_INTERNALS // the X declarations, beside Wayland's, in a toolkit built with both
#include <FL/platform.H>
#else
#include <FL/x.H>
#endif

#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <utility>

namespace fltk_backend::accessibility {
namespace {

// The names a desktop's toolkit gives the keys that type nothing visible.
const char* KeysymName(unsigned keysym)
{
    struct Named {
        unsigned keysym;
        const char* name;
    };
    static const Named names[] = {
        {0x0020, "space"},     {0xff08, "BackSpace"}, {0xff09, "Tab"},       {0xfe20, "ISO_Left_Tab"},
        {0xff0d, "Return"},    {0xff1b, "Escape"},    {0xffff, "Delete"},    {0xff50, "Home"},
        {0xff51, "Left"},      {0xff52, "Up"},        {0xff53, "Right"},     {0xff54, "Down"},
        {0xff55, "Page_Up"},   {0xff56, "Page_Down"}, {0xff57, "End"},       {0xff63, "Insert"},
        {0xff67, "Menu"},      {0xff7f, "Num_Lock"},  {0xff8d, "KP_Enter"},  {0xff95, "KP_Home"},
        {0xff96, "KP_Left"},   {0xff97, "KP_Up"},     {0xff98, "KP_Right"},  {0xff99, "KP_Down"},
        {0xff9a, "KP_Page_Up"}, {0xff9b, "KP_Page_Down"}, {0xff9c, "KP_End"}, {0xff9d, "KP_Begin"},
        {0xff9e, "KP_Insert"}, {0xff9f, "KP_Delete"}, {0xffaa, "KP_Multiply"}, {0xffab, "KP_Add"},
        {0xffad, "KP_Subtract"}, {0xffae, "KP_Decimal"}, {0xffaf, "KP_Divide"}, {0xffe1, "Shift_L"},
        {0xffe2, "Shift_R"},   {0xffe3, "Control_L"}, {0xffe4, "Control_R"}, {0xffe5, "Caps_Lock"},
        {0xffe7, "Meta_L"},    {0xffe8, "Meta_R"},    {0xffe9, "Alt_L"},     {0xffea, "Alt_R"},
        {0xffeb, "Super_L"},   {0xffec, "Super_R"},
    };
    for (const Named& n : names)
        if (n.keysym == keysym)
            return n.name;
    return nullptr;
}

// The one character of UTF-8 text, or -1 when it is not exactly one.
long OneCharacter(const char* text, int length)
{
    if (length <= 0)
        return -1;
    const auto* u = reinterpret_cast<const unsigned char*>(text);
    long c = u[0];
    int size = 1;
    if (c >= 0xf0) {
        c &= 0x07;
        size = 4;
    } else if (c >= 0xe0) {
        c &= 0x0f;
        size = 3;
    } else if (c >= 0xc0) {
        c &= 0x1f;
        size = 2;
    } else if (c >= 0x80) {
        return -1;
    }
    if (length != size)
        return -1;
    for (int i = 1; i < size; ++i)
        c = (c << 6) | (u[i] & 0x3f);
    return c;
}

unsigned ModifiersOfToolkit(int state)
{
    unsigned m = 0;
    if (state & FL_SHIFT)
        m |= 1u;
    if (state & FL_CAPS_LOCK)
        m |= 2u;
    if (state & FL_CTRL)
        m |= 4u;
    if (state & FL_ALT)
        m |= 8u;
    if (state & FL_NUM_LOCK)
        m |= 16u;
    if (state & FL_META)
        m |= 64u;
    return m;
}

// A key let go is the key as it was pressed (the X "X" of Shift and x, even
// once Shift is up), as the toolkit tells only the unshifted key then.
std::map<unsigned, std::pair<unsigned, std::string>> held;

} // namespace

Key ToolkitKey(bool press)
{
    Key key;
    key.press = press;
    const unsigned toolkitKey = static_cast<unsigned>(Fl::event_key());
    const char* text = Fl::event_text();
    const int length = press && text ? Fl::event_length() : 0;
    const long character = OneCharacter(text, length);
    // Keys that type nothing and the keypad's keep the toolkit's keysym; the
    // others are the character they type (shifted as typed): Latin-1's
    // keysyms are its characters, the rest of Unicode's are offset.
    if (toolkitKey >= 0xfe00 || character < 0x20 || character == 0x7f)
        key.keysym = toolkitKey;
    else
        key.keysym = character < 0x100 ? static_cast<unsigned>(character) : 0x01000000u + static_cast<unsigned>(character);
    // The text is what the key types when it types something visible (or
    // with Control held), otherwise the key's name.
    const bool visible = character > 0x20 && character != 0x7f;
    if (length > 0 && (visible || (Fl::event_state() & FL_CTRL)))
        key.text.assign(text, static_cast<std::size_t>(length));
    else if (const char* name = KeysymName(key.keysym))
        key.text = name;
    else if (key.keysym > 0x20 && key.keysym < 0x7f)
        key.text.assign(1, static_cast<char>(key.keysym));
    key.modifiers = ModifiersOfToolkit(Fl::event_state());
    const XEvent* x = fl_xevent;
    if (x && (x->type == KeyPress || x->type == KeyRelease) && (x->type == KeyPress) == press) {
        key.keycode = x->xkey.keycode;
        key.modifiers = x->xkey.state & 0xffu;
        key.timestamp = static_cast<unsigned>(x->xkey.time);
    } else {
        using namespace std::chrono;
        key.timestamp = static_cast<unsigned>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
    const unsigned which = key.keycode ? key.keycode : 0x10000000u | toolkitKey;
    if (press) {
        held[which] = {key.keysym, key.text};
    } else if (const auto found = held.find(which); found != held.end()) {
        key.keysym = found->second.first;
        key.text = found->second.second;
        held.erase(found);
    }
    return key;
}

} // namespace fltk_backend::accessibility
