#pragma once

#include <memory>

class Fl_Button;
class Fl_Text_Editor;
class Fl_Widget;
class Fl_Window;

namespace fltk_backend {

// A window or control on the accessibility bus for as long as this lives.
class Accessible {
public:
    virtual ~Accessible() = default;
};

// What the accessibility module makes of the program's widgets, once it is
// loaded and has joined the bus.
class AccessibilityModule {
public:
    virtual std::unique_ptr<Accessible> Frame(Fl_Window& window) = 0;
    virtual std::unique_ptr<Accessible> Alert(Fl_Window& window) = 0;
    virtual std::unique_ptr<Accessible> Label(Fl_Widget& label) = 0;
    virtual std::unique_ptr<Accessible> Button(Fl_Button& button) = 0;
    virtual std::unique_ptr<Accessible> Text(Fl_Text_Editor& editor) = 0;

protected:
    ~AccessibilityModule() = default;
};

// The module's one entry point, looked up by name once it is loaded: null
// (and nothing printed) when the bus cannot be joined.
using AccessibilityStart = AccessibilityModule* (*)(const char* programName);
inline constexpr const char* kAccessibilityStartSymbol = "cpuidview_accessibility_start";
inline constexpr const char* kAccessibilityModuleFile = "libcpuidview_accessibility.so";

// Joins the accessibility bus when there is one answering on this display:
// the module that speaks to it is loaded then, and only then. Called once
// the display is open; costs one request to the X server when there is none.
void StartAccessibility();

// Each is null when there is no bus. The widget must outlive what is returned.
std::unique_ptr<Accessible> MakeAccessibleFrame(Fl_Window& window);
// A message box, and the text it shows.
std::unique_ptr<Accessible> MakeAccessibleAlert(Fl_Window& window);
std::unique_ptr<Accessible> MakeAccessibleLabel(Fl_Widget& label);
std::unique_ptr<Accessible> MakeAccessibleButton(Fl_Button& button);
std::unique_ptr<Accessible> MakeAccessibleText(Fl_Text_Editor& editor);

} // namespace fltk_backend
