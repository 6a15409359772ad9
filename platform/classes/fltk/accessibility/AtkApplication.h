// Implements (in AtkApplication.cpp): the module's ATK side as the widget
// side drives it: the program's objects, what changed since it last looked,
// the ATK bridge joined to the bus and GLib's main context run from the
// toolkit's loop.
// Does not: answer a screen reader's questions about one object; the
// object's own interfaces do (AtkObjects.cpp, AtkText.cpp).

#pragma once

#include "NodeContract.h"
#include "Utf8Offsets.h"

#include <atk/atk.h>
#include <glib.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace fltk_backend::accessibility {

class AtkApplication final : public AtkSide {
public:
    explicit AtkApplication(const char* programName) : programName_(programName) {}

    bool Start();

    AtkObject* Root() const { return root_; }
    const std::string& ProgramName() const { return programName_; }
    const std::vector<Node*>& Windows() const { return windows_; }
    Utf8Offsets& Offsets() { return offsets_; }

    // The object of a node, made the first time it is asked for.
    AtkObject* ObjectOf(Node* node);

    void AddWindow(Node& window) override { windows_.push_back(&window); }
    void Remove(Node& node) override;
    void TextInserted(Node& node, int offset, std::string_view text) override;
    void TextErased(Node& node, int offset, std::string_view erased) override;
    int BeforeWait(std::vector<PollFd>& fds) override;
    void AfterEvent() override
    {
        if (!inside_)
            Report();
    }
    bool OfferKey(const Key& key) override;

private:
    struct Seen {
        bool known = false;
        bool showing = false;
        bool focused = false;
        bool active = false;
        bool created = false; // a window announced once
        bool minimized = false;
        bool selected = false;
        std::string name;
        Rect bounds;
        int caret = -1;
        int selectionStart = 0;
        int selectionEnd = 0;
    };

    void Report();
    void ReportNode(Node& node);
    void FinishCycle();

    std::string programName_;
    AtkObject* root_ = nullptr;
    std::vector<Node*> windows_;
    std::unordered_map<Node*, AtkObject*> objects_;
    std::unordered_map<Node*, Seen> seen_;
    Utf8Offsets offsets_;
    Node* focused_ = nullptr;

    GMainContext* context_ = nullptr;
    std::vector<GPollFD> pollFds_;
    int pollCount_ = 0;
    gint priority_ = 0;
    bool cycleOpen_ = false;
    bool inside_ = false;
};

// The one application, while the module is on the bus; null before.
inline AtkApplication* theApplication = nullptr;

} // namespace fltk_backend::accessibility
