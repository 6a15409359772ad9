#pragma once

#include <memory>

class Fl_Button;
class Fl_Text_Editor;
class Fl_Window;

namespace fltk_backend {

// A window or control on the accessibility bus for as long as this lives.
class Accessible {
public:
    virtual ~Accessible() = default;
};

// Joins the accessibility bus when there is one answering on this display:
// the module that speaks to it is loaded then, and only then. Called once
// the display is open; costs one request to the X server when there is none.
void StartAccessibility();

// Each is null when there is no bus. The widget must outlive what is returned.
std::unique_ptr<Accessible> MakeAccessibleFrame(Fl_Window& window);
std::unique_ptr<Accessible> MakeAccessibleButton(Fl_Button& button);
std::unique_ptr<Accessible> MakeAccessibleText(Fl_Text_Editor& editor);

} // namespace fltk_backend
