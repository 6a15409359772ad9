// Implements: interning the atoms of Display.h, all in one request, and the
// root window of the toolkit's screen. Does not: keep anything else of the
// display; the toolkit owns the connection.

#include "Display.h"

#include <FL/x.H>

#include <array>
#include <utility>

namespace fltk_backend::x11 {
namespace {

using AtomField = Atom Atoms::*;

constexpr std::array<std::pair<const char*, AtomField>, 24> kAtomNames{{
    {"CLIPBOARD", &Atoms::clipboard},
    {"TARGETS", &Atoms::targets},
    {"INCR", &Atoms::incr},
    {"UTF8_STRING", &Atoms::utf8String},
    {"TEXT", &Atoms::text},
    {"COMPOUND_TEXT", &Atoms::compoundText},
    {"text/plain", &Atoms::textPlain},
    {"text/plain;charset=UTF-8", &Atoms::textPlainUtf8},
    {"text/plain;charset=utf-8", &Atoms::textPlainUtf8Lower},
    {"text/uri-list", &Atoms::textUriList},
    {"CPUIDVIEW_SELECTION", &Atoms::receivedSelection},
    {"CPUIDVIEW_TIME", &Atoms::timeProbe},
    {"XdndEnter", &Atoms::xdndEnter},
    {"XdndLeave", &Atoms::xdndLeave},
    {"XdndDrop", &Atoms::xdndDrop},
    {"XdndFinished", &Atoms::xdndFinished},
    {"XdndTypeList", &Atoms::xdndTypeList},
    {"XdndSelection", &Atoms::xdndSelection},
    {"XdndActionCopy", &Atoms::xdndActionCopy},
    {"_NET_SUPPORTED", &Atoms::netSupported},
    {"_NET_FRAME_EXTENTS", &Atoms::netFrameExtents},
    {"_NET_REQUEST_FRAME_EXTENTS", &Atoms::netRequestFrameExtents},
    {"_NET_WORKAREA", &Atoms::netWorkarea},
    {"_NET_CURRENT_DESKTOP", &Atoms::netCurrentDesktop},
}};

Atoms Intern()
{
    std::array<char*, kAtomNames.size()> names{};
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i] = const_cast<char*>(kAtomNames[i].first); // the X library reads the names only
    std::array<Atom, kAtomNames.size()> interned{};
    XInternAtoms(fl_display, names.data(), static_cast<int>(names.size()), False, interned.data());
    Atoms atoms{};
    for (std::size_t i = 0; i < interned.size(); ++i)
        atoms.*kAtomNames[i].second = interned[i];
    return atoms;
}

} // namespace

const Atoms& InternedAtoms()
{
    static const Atoms atoms = Intern();
    return atoms;
}

Window Root()
{
    return RootWindow(fl_display, fl_screen);
}

} // namespace fltk_backend::x11
