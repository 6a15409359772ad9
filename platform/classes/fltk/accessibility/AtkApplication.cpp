// The accessibility module's ATK side: the program's window, button and
// memo as ATK objects, put on the accessibility bus by the ATK bridge. It
// sees the widgets only as the nodes of Accessibility.h, and runs GLib's
// main context when the toolkit's loop asks it to, on the one GUI thread.

#define ATK_DISABLE_DEPRECATION_WARNINGS // the focus tracker is what the bridge still listens to
#include "NodeContract.h"

#include <atk-bridge.h>
#include <atk/atk.h>
#include <glib.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using fltk_backend::accessibility::Bridge;
using fltk_backend::accessibility::Node;
using fltk_backend::accessibility::PollFd;
using fltk_backend::accessibility::Rect;
using fltk_backend::accessibility::Role;

class Module;
Module* theModule = nullptr;

// --- Text offsets ------------------------------------------------------------
// The bus counts characters; the toolkit's text is bytes of UTF-8, which a
// paste or a drop may have left not quite valid: every byte that does not
// continue a sequence counts as one character, so offsets never run past
// the text.

bool Continues(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

int CharacterCount(std::string_view text)
{
    return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) { return !Continues(c); }));
}

// The byte where character `index` starts; the text's length past its end.
int ByteOf(std::string_view text, int index)
{
    if (index <= 0)
        return 0;
    int seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!Continues(text[i]) && seen++ == index)
            return static_cast<int>(i);
    return static_cast<int>(text.size());
}

// How many bytes and characters a text has: kept up to date with each
// change, so that while the two are equal (ASCII) an offset is the same in
// both and nothing has to be counted.
struct Measure {
    int bytes = -1; // not measured yet
    int characters = 0;
};

// --- The objects -------------------------------------------------------------

struct Accessible {
    AtkObject parent;
    Node* node;        // null once the control has gone
    std::string* name; // what get_name last handed out
};

struct AccessibleClass {
    AtkObjectClass parent;
};

Node* NodeOf(gpointer object)
{
    return reinterpret_cast<Accessible*>(object)->node;
}

class Module final : public Bridge {
public:
    explicit Module(const char* programName) : programName_(programName) {}

    bool Start();

    AtkObject* Root() const { return root_; }
    const std::string& ProgramName() const { return programName_; }
    const std::vector<Node*>& Windows() const { return windows_; }

    // The object of a node, made the first time it is asked for.
    AtkObject* ObjectOf(Node* node);

    void AddWindow(Node& window) override { windows_.push_back(&window); }
    void Remove(Node& node) override;
    void TextInserted(Node& node, int offset, std::string_view text) override;
    void TextErased(Node& node, int offset, std::string_view erased) override;
    int BeforeWait(std::vector<PollFd>& fds) override;

    int CharactersIn(Node& node) { return MeasureOf(node).characters; }
    int ToCharacter(Node& node, int byte);
    int ToByte(Node& node, int character);
    void AfterEvent() override
    {
        if (!inside_)
            Report();
    }

private:
    struct Seen {
        bool known = false;
        bool showing = false;
        bool focused = false;
        bool active = false;
        bool created = false;   // a window announced once
        bool minimized = false;
        std::string name;
        int caret = -1;
        int selectionStart = 0;
        int selectionEnd = 0;
    };

    Measure& MeasureOf(Node& node);
    void Report();
    void ReportNode(Node& node);
    void FinishCycle();

    std::string programName_;
    AtkObject* root_ = nullptr;
    std::vector<Node*> windows_;
    std::unordered_map<Node*, AtkObject*> objects_;
    std::unordered_map<Node*, Seen> seen_;
    std::unordered_map<Node*, Measure> measures_;
    Node* focused_ = nullptr;

    GMainContext* context_ = nullptr;
    std::vector<GPollFD> pollFds_;
    int pollCount_ = 0;
    gint priority_ = 0;
    bool cycleOpen_ = false;
    bool inside_ = false;
};

// The application object: the root of the program's tree on the bus.
struct ApplicationClass {
    AtkObjectClass parent;
};

const gchar* ApplicationName(AtkObject*)
{
    return theModule->ProgramName().c_str();
}

gint ApplicationChildCount(AtkObject*)
{
    return static_cast<gint>(theModule->Windows().size());
}

AtkObject* ApplicationChild(AtkObject*, gint index)
{
    const auto& windows = theModule->Windows();
    if (index < 0 || static_cast<std::size_t>(index) >= windows.size())
        return nullptr;
    return ATK_OBJECT(g_object_ref(theModule->ObjectOf(windows[static_cast<std::size_t>(index)])));
}

void ApplicationClassInit(gpointer klass, gpointer)
{
    auto* atk = ATK_OBJECT_CLASS(klass);
    atk->get_name = ApplicationName;
    atk->get_n_children = ApplicationChildCount;
    atk->ref_child = ApplicationChild;
}

GType ApplicationType()
{
    static GType type = 0;
    if (!type) {
        const GTypeInfo info = {sizeof(ApplicationClass), nullptr, nullptr, ApplicationClassInit, nullptr, nullptr,
                                sizeof(AtkObject),        0,       nullptr, nullptr};
        type = g_type_register_static(ATK_TYPE_OBJECT, "CpuidviewApplication", &info, GTypeFlags(0));
    }
    return type;
}

// The common part of windows and controls.
const gchar* AccessibleName(AtkObject* object)
{
    auto* self = reinterpret_cast<Accessible*>(object);
    if (!self->node)
        return "";
    *self->name = self->node->Name();
    return self->name->c_str();
}

gint AccessibleChildCount(AtkObject* object)
{
    Node* node = NodeOf(object);
    return node ? static_cast<gint>(node->Children().size()) : 0;
}

AtkObject* AccessibleChild(AtkObject* object, gint index)
{
    Node* node = NodeOf(object);
    if (!node)
        return nullptr;
    const auto children = node->Children();
    if (index < 0 || static_cast<std::size_t>(index) >= children.size())
        return nullptr;
    return ATK_OBJECT(g_object_ref(theModule->ObjectOf(children[static_cast<std::size_t>(index)])));
}

gint AccessibleIndexInParent(AtkObject* object)
{
    Node* node = NodeOf(object);
    if (!node)
        return -1;
    const std::vector<Node*> siblings = node->Parent() ? node->Parent()->Children() : theModule->Windows();
    const auto at = std::find(siblings.begin(), siblings.end(), node);
    return at == siblings.end() ? -1 : static_cast<gint>(at - siblings.begin());
}

AtkStateSet* AccessibleStates(AtkObject* object)
{
    AtkStateSet* states = atk_state_set_new();
    Node* node = NodeOf(object);
    if (!node) {
        atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
        return states;
    }
    atk_state_set_add_state(states, ATK_STATE_ENABLED);
    atk_state_set_add_state(states, ATK_STATE_SENSITIVE);
    if (node->Showing()) {
        atk_state_set_add_state(states, ATK_STATE_VISIBLE);
        atk_state_set_add_state(states, ATK_STATE_SHOWING);
    }
    switch (node->Kind()) {
    case Role::Frame:
        atk_state_set_add_state(states, ATK_STATE_RESIZABLE);
        if (node->Active())
            atk_state_set_add_state(states, ATK_STATE_ACTIVE);
        if (node->Minimized())
            atk_state_set_add_state(states, ATK_STATE_ICONIFIED);
        break;
    case Role::Alert:
        atk_state_set_add_state(states, ATK_STATE_MODAL);
        if (node->Active())
            atk_state_set_add_state(states, ATK_STATE_ACTIVE);
        break;
    case Role::Label:
        break;
    case Role::PushButton:
        atk_state_set_add_state(states, ATK_STATE_FOCUSABLE);
        break;
    case Role::Text:
        atk_state_set_add_state(states, ATK_STATE_FOCUSABLE);
        atk_state_set_add_state(states, ATK_STATE_EDITABLE);
        atk_state_set_add_state(states, ATK_STATE_MULTI_LINE);
        atk_state_set_add_state(states, ATK_STATE_SELECTABLE_TEXT);
        break;
    }
    if (node->Focused())
        atk_state_set_add_state(states, ATK_STATE_FOCUSED);
    return states;
}

void AccessibleInit(GTypeInstance* instance, gpointer)
{
    auto* self = reinterpret_cast<Accessible*>(instance);
    self->node = nullptr;
    self->name = new std::string;
}

GObjectClass* accessibleParentClass = nullptr;

void AccessibleFinalize(GObject* object)
{
    delete reinterpret_cast<Accessible*>(object)->name;
    accessibleParentClass->finalize(object);
}

void AccessibleClassInit(gpointer klass, gpointer)
{
    accessibleParentClass = G_OBJECT_CLASS(g_type_class_peek_parent(klass));
    G_OBJECT_CLASS(klass)->finalize = AccessibleFinalize;
    auto* atk = ATK_OBJECT_CLASS(klass);
    atk->get_name = AccessibleName;
    atk->get_n_children = AccessibleChildCount;
    atk->ref_child = AccessibleChild;
    atk->get_index_in_parent = AccessibleIndexInParent;
    atk->ref_state_set = AccessibleStates;
}

GType AccessibleType()
{
    static GType type = 0;
    if (!type) {
        const GTypeInfo info = {sizeof(AccessibleClass), nullptr, nullptr, AccessibleClassInit, nullptr, nullptr,
                                sizeof(Accessible),      0,       AccessibleInit, nullptr};
        type = g_type_register_static(ATK_TYPE_OBJECT, "CpuidviewAccessible", &info, GTypeFlags(0));
    }
    return type;
}

// Component: where it is, and the focus.
void ComponentExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height, AtkCoordType coords)
{
    Node* node = NodeOf(component);
    Rect r = node ? node->ScreenBounds() : Rect{};
    if (node && coords != ATK_XY_SCREEN) {
        Node* origin = coords == ATK_XY_PARENT ? node->Parent() : node;
        if (coords == ATK_XY_WINDOW)
            while (origin && origin->Parent())
                origin = origin->Parent();
        if (origin && origin != node) {
            const Rect o = origin->ScreenBounds();
            r.x -= o.x;
            r.y -= o.y;
        } else if (origin == node) {
            r.x = r.y = 0;
        }
    }
    if (x)
        *x = r.x;
    if (y)
        *y = r.y;
    if (width)
        *width = r.width;
    if (height)
        *height = r.height;
}

gboolean ComponentGrabFocus(AtkComponent* component)
{
    Node* node = NodeOf(component);
    return node && node->GrabFocus();
}

// The control under a point, for a reader that follows the mouse.
AtkObject* ComponentAt(AtkComponent* component, gint x, gint y, AtkCoordType coords)
{
    Node* node = NodeOf(component);
    if (!node)
        return nullptr;
    for (Node* child : node->Children()) {
        AtkObject* object = theModule->ObjectOf(child);
        if (atk_component_contains(ATK_COMPONENT(object), x, y, coords))
            return ATK_OBJECT(g_object_ref(object));
    }
    return nullptr;
}

void ComponentInit(gpointer iface, gpointer)
{
    auto* component = static_cast<AtkComponentIface*>(iface);
    component->get_extents = ComponentExtents;
    component->grab_focus = ComponentGrabFocus;
    component->ref_accessible_at_point = ComponentAt;
}

// Action: the push button's one action.
constexpr const char* kClick = "click";

gboolean ActionDo(AtkAction* action, gint index)
{
    Node* node = NodeOf(action);
    if (!node || index != 0)
        return FALSE;
    node->Click();
    return TRUE;
}

gint ActionCount(AtkAction*)
{
    return 1;
}

const gchar* ActionName(AtkAction*, gint index)
{
    return index == 0 ? kClick : nullptr;
}

const gchar* ActionDescription(AtkAction*, gint index)
{
    return index == 0 ? "Clicks the button" : nullptr;
}

const gchar* ActionKeyBinding(AtkAction*, gint)
{
    return nullptr;
}

void ActionInit(gpointer iface, gpointer)
{
    auto* action = static_cast<AtkActionIface*>(iface);
    action->do_action = ActionDo;
    action->get_n_actions = ActionCount;
    action->get_name = ActionName;
    action->get_localized_name = ActionName;
    action->get_description = ActionDescription;
    action->get_keybinding = ActionKeyBinding;
}

// Text: the memo's characters, its caret and selection. The text is read
// piece by piece as asked for, never copied whole for an offset, so that a
// reader's questions cost the same at the end of 800,000 lines as at the
// start (as long as the text is ASCII, as the program's lines are).
gchar* Copy(std::string_view text)
{
    return g_strndup(text.data(), text.size());
}

gchar* TextGet(AtkText* object, gint start, gint end)
{
    Node* node = NodeOf(object);
    if (!node)
        return g_strdup("");
    const int from = theModule->ToByte(*node, start);
    const int to = end < 0 ? node->TextLength() : theModule->ToByte(*node, end);
    return Copy(to > from ? node->Text(from, to) : std::string());
}

gint TextCount(AtkText* object)
{
    Node* node = NodeOf(object);
    return node ? theModule->CharactersIn(*node) : 0;
}

// The bytes of the character that starts at `byte` (at most four of UTF-8).
std::string CharacterAt(const Node& node, int byte)
{
    std::string c = node.Text(byte, std::min(byte + 4, node.TextLength()));
    std::size_t length = c.empty() ? 0 : 1;
    while (length < c.size() && Continues(c[length]))
        ++length;
    c.resize(length);
    return c;
}

gunichar TextCharacter(AtkText* object, gint offset)
{
    Node* node = NodeOf(object);
    if (!node || offset < 0 || offset >= theModule->CharactersIn(*node))
        return 0;
    const std::string c = CharacterAt(*node, theModule->ToByte(*node, offset));
    if (c.empty())
        return 0;
    const gunichar u = g_utf8_get_char_validated(c.data(), static_cast<gssize>(c.size()));
    return u == static_cast<gunichar>(-1) || u == static_cast<gunichar>(-2)
               ? static_cast<gunichar>(static_cast<unsigned char>(c[0]))
               : u;
}

gint TextCaret(AtkText* object)
{
    Node* node = NodeOf(object);
    return node ? theModule->ToCharacter(*node, node->Caret()) : 0;
}

gboolean TextSetCaret(AtkText* object, gint offset)
{
    Node* node = NodeOf(object);
    if (!node)
        return FALSE;
    node->SetCaret(theModule->ToByte(*node, offset));
    return TRUE;
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The piece of text of the given granularity around the byte `at`, as
// bytes [start, end).
void Piece(const Node& node, int at, AtkTextGranularity granularity, int& start, int& end)
{
    const int size = node.TextLength();
    at = std::clamp(at, 0, size);
    const int lineStart = node.LineStart(at);
    const int lineEnd = node.LineEnd(at);
    // A line, a sentence or a paragraph: one of the memo's lines, with the
    // break that ends it.
    start = lineStart;
    end = lineEnd < size ? lineEnd + 1 : size;
    if (granularity == ATK_TEXT_GRANULARITY_CHAR) {
        start = at;
        end = at + static_cast<int>(CharacterAt(node, at).size());
    } else if (granularity == ATK_TEXT_GRANULARITY_WORD) {
        // A word and the spaces after it, up to the next word; words never
        // cross a line break.
        const std::string line = node.Text(lineStart, lineEnd);
        const auto isSpace = [&](int i) { return IsSpace(line[static_cast<std::size_t>(i)]); };
        const int length = static_cast<int>(line.size());
        int s = at - lineStart;
        if (s < length && isSpace(s))
            while (s > 0 && isSpace(s - 1)) // between words: the word before the spaces
                --s;
        while (s > 0 && !isSpace(s - 1))
            --s;
        int e = s;
        while (e < length && !isSpace(e))
            ++e;
        while (e < length && isSpace(e))
            ++e;
        start = lineStart + s;
        end = e == length && lineEnd < size ? lineEnd + 1 : lineStart + e;
    }
}

gchar* TextString(AtkText* object, gint offset, AtkTextGranularity granularity, gint* startOffset, gint* endOffset)
{
    Node* node = NodeOf(object);
    int start = 0, end = 0;
    if (node)
        Piece(*node, theModule->ToByte(*node, offset), granularity, start, end);
    if (startOffset)
        *startOffset = node ? theModule->ToCharacter(*node, start) : 0;
    if (endOffset)
        *endOffset = node ? theModule->ToCharacter(*node, end) : 0;
    return Copy(node ? node->Text(start, end) : std::string());
}

AtkTextGranularity GranularityOf(AtkTextBoundary boundary)
{
    if (boundary == ATK_TEXT_BOUNDARY_CHAR)
        return ATK_TEXT_GRANULARITY_CHAR;
    if (boundary == ATK_TEXT_BOUNDARY_WORD_START || boundary == ATK_TEXT_BOUNDARY_WORD_END)
        return ATK_TEXT_GRANULARITY_WORD;
    return ATK_TEXT_GRANULARITY_LINE;
}

gchar* TextAt(AtkText* object, gint offset, AtkTextBoundary boundary, gint* startOffset, gint* endOffset)
{
    return TextString(object, offset, GranularityOf(boundary), startOffset, endOffset);
}

// The piece before or after the one at `offset`: the previous or next line
// as a reader steps through them. Nothing before the first, after the last.
gchar* TextBeside(AtkText* object, gint offset, AtkTextBoundary boundary, bool after, gint* startOffset,
                  gint* endOffset)
{
    Node* node = NodeOf(object);
    int start = 0, end = 0;
    if (node) {
        Piece(*node, theModule->ToByte(*node, offset), GranularityOf(boundary), start, end);
        const int size = node->TextLength();
        if (after ? end < size : start > 0)
            Piece(*node, after ? end : start - 1, GranularityOf(boundary), start, end);
        else
            start = end = after ? size : 0;
    }
    if (startOffset)
        *startOffset = node ? theModule->ToCharacter(*node, start) : 0;
    if (endOffset)
        *endOffset = node ? theModule->ToCharacter(*node, end) : 0;
    return Copy(node ? node->Text(start, end) : std::string());
}

gchar* TextAfter(AtkText* object, gint offset, AtkTextBoundary boundary, gint* startOffset, gint* endOffset)
{
    return TextBeside(object, offset, boundary, true, startOffset, endOffset);
}

gchar* TextBefore(AtkText* object, gint offset, AtkTextBoundary boundary, gint* startOffset, gint* endOffset)
{
    return TextBeside(object, offset, boundary, false, startOffset, endOffset);
}

void TextCharacterExtents(AtkText* object, gint offset, gint* x, gint* y, gint* width, gint* height,
                          AtkCoordType coords)
{
    Node* node = NodeOf(object);
    Rect r;
    if (!node || offset < 0 || offset >= theModule->CharactersIn(*node) ||
        !node->CharacterBounds(theModule->ToByte(*node, offset), r))
        r = {-1, -1, 0, 0}; // not on the screen
    else if (coords != ATK_XY_SCREEN) {
        Node* origin = node->Parent() ? node->Parent() : node;
        if (coords == ATK_XY_WINDOW)
            while (origin->Parent())
                origin = origin->Parent();
        const Rect o = origin->ScreenBounds();
        r.x -= o.x;
        r.y -= o.y;
    }
    *x = r.x;
    *y = r.y;
    *width = r.width;
    *height = r.height;
}

gint TextSelectionCount(AtkText* object)
{
    Node* node = NodeOf(object);
    int start = 0, end = 0;
    return node && node->Selection(start, end) && start != end ? 1 : 0;
}

gchar* TextSelection(AtkText* object, gint index, gint* startOffset, gint* endOffset)
{
    Node* node = NodeOf(object);
    int start = 0, end = 0;
    if (!node || index != 0 || !node->Selection(start, end)) {
        *startOffset = *endOffset = 0;
        return nullptr;
    }
    *startOffset = theModule->ToCharacter(*node, start);
    *endOffset = theModule->ToCharacter(*node, end);
    return Copy(node->Text(start, end));
}

gboolean TextSetSelection(AtkText* object, gint index, gint startOffset, gint endOffset)
{
    Node* node = NodeOf(object);
    if (!node || index != 0)
        return FALSE;
    node->Select(theModule->ToByte(*node, std::min(startOffset, endOffset)),
                 theModule->ToByte(*node, std::max(startOffset, endOffset)));
    return TRUE;
}

gboolean TextAddSelection(AtkText* object, gint startOffset, gint endOffset)
{
    return TextSelectionCount(object) == 0 && TextSetSelection(object, 0, startOffset, endOffset);
}

gboolean TextRemoveSelection(AtkText* object, gint index)
{
    Node* node = NodeOf(object);
    if (!node || index != 0)
        return FALSE;
    node->Select(0, 0);
    return TRUE;
}

void TextInit(gpointer iface, gpointer)
{
    auto* text = static_cast<AtkTextIface*>(iface);
    text->get_text = TextGet;
    text->get_character_count = TextCount;
    text->get_character_at_offset = TextCharacter;
    text->get_caret_offset = TextCaret;
    text->set_caret_offset = TextSetCaret;
    text->get_text_at_offset = TextAt;
    text->get_text_after_offset = TextAfter;
    text->get_text_before_offset = TextBefore;
    text->get_string_at_offset = TextString;
    text->get_character_extents = TextCharacterExtents;
    text->get_n_selections = TextSelectionCount;
    text->get_selection = TextSelection;
    text->set_selection = TextSetSelection;
    text->add_selection = TextAddSelection;
    text->remove_selection = TextRemoveSelection;
}

// Editable text: what the user types through the bus goes in as typing.
void EditableSetContents(AtkEditableText* object, const gchar* contents)
{
    Node* node = NodeOf(object);
    if (!node)
        return;
    node->Erase(0, node->TextLength());
    node->Insert(0, contents ? contents : "");
}

void EditableInsert(AtkEditableText* object, const gchar* string, gint length, gint* position)
{
    Node* node = NodeOf(object);
    if (!node || !string || !position)
        return;
    // The bus gives the length in bytes.
    const std::string_view inserted =
        length < 0 ? std::string_view(string) : std::string_view(string, strnlen(string, static_cast<std::size_t>(length)));
    node->Insert(theModule->ToByte(*node, *position), inserted);
    *position += CharacterCount(inserted);
}

void EditableDelete(AtkEditableText* object, gint start, gint end)
{
    Node* node = NodeOf(object);
    if (!node)
        return;
    const int from = theModule->ToByte(*node, start);
    const int to = end < 0 ? node->TextLength() : theModule->ToByte(*node, end);
    if (to > from)
        node->Erase(from, to);
}

void EditableClipboard(AtkEditableText* object, Node::ClipboardUse use, gint start, gint end)
{
    Node* node = NodeOf(object);
    if (!node)
        return;
    const int from = theModule->ToByte(*node, start);
    const int to = end < 0 ? node->TextLength() : theModule->ToByte(*node, end);
    if (use == Node::ClipboardUse::Paste || to > from)
        node->UseClipboard(use, from, to);
}

void EditableCopy(AtkEditableText* object, gint start, gint end)
{
    EditableClipboard(object, Node::ClipboardUse::Copy, start, end);
}

void EditableCut(AtkEditableText* object, gint start, gint end)
{
    EditableClipboard(object, Node::ClipboardUse::Cut, start, end);
}

void EditablePaste(AtkEditableText* object, gint position)
{
    EditableClipboard(object, Node::ClipboardUse::Paste, position, position);
}

void EditableInit(gpointer iface, gpointer)
{
    auto* editable = static_cast<AtkEditableTextIface*>(iface);
    editable->set_text_contents = EditableSetContents;
    editable->insert_text = EditableInsert;
    editable->delete_text = EditableDelete;
    editable->copy_text = EditableCopy;
    editable->cut_text = EditableCut;
    editable->paste_text = EditablePaste;
}

GType Subtype(const char* name, std::initializer_list<std::pair<GType, GInterfaceInitFunc>> interfaces)
{
    const GTypeInfo info = {sizeof(AccessibleClass), nullptr, nullptr, nullptr, nullptr, nullptr,
                            sizeof(Accessible),      0,       nullptr, nullptr};
    const GType type = g_type_register_static(AccessibleType(), name, &info, GTypeFlags(0));
    for (const auto& [iface, init] : interfaces) {
        const GInterfaceInfo interfaceInfo = {init, nullptr, nullptr};
        g_type_add_interface_static(type, iface, &interfaceInfo);
    }
    return type;
}

GType TypeFor(Role role)
{
    static const GType frame = Subtype("CpuidviewFrame", {{ATK_TYPE_COMPONENT, ComponentInit}, {ATK_TYPE_WINDOW, nullptr}});
    static const GType button =
        Subtype("CpuidviewPushButton", {{ATK_TYPE_COMPONENT, ComponentInit}, {ATK_TYPE_ACTION, ActionInit}});
    static const GType text = Subtype("CpuidviewText", {{ATK_TYPE_COMPONENT, ComponentInit},
                                                        {ATK_TYPE_TEXT, TextInit},
                                                        {ATK_TYPE_EDITABLE_TEXT, EditableInit}});
    static const GType label = Subtype("CpuidviewLabel", {{ATK_TYPE_COMPONENT, ComponentInit}});
    switch (role) {
    case Role::Frame:
    case Role::Alert:
        return frame;
    case Role::Label:
        return label;
    case Role::PushButton:
        return button;
    case Role::Text:
        return text;
    }
    return frame;
}

AtkRole AtkRoleOf(Role role)
{
    switch (role) {
    case Role::Frame:
        return ATK_ROLE_FRAME;
    case Role::Alert:
        return ATK_ROLE_ALERT;
    case Role::Label:
        return ATK_ROLE_LABEL;
    case Role::PushButton:
        return ATK_ROLE_PUSH_BUTTON;
    case Role::Text:
        return ATK_ROLE_TEXT;
    }
    return ATK_ROLE_UNKNOWN;
}

// --- The toolkit's part of ATK: the root, and events by name -----------------
// The bridge asks for ATK's signals by "Toolkit:Type:signal"; each becomes
// an emission hook on that signal of every object of the type.

struct Listener {
    guint signal;
    gulong hook;
};
std::map<guint, Listener> listeners;
guint lastListener = 0;

guint AddGlobalListener(GSignalEmissionHook listener, const gchar* eventType)
{
    gchar** parts = g_strsplit(eventType, ":", 3);
    guint id = 0;
    if (parts[0] && parts[1] && parts[2]) {
        const GType type = g_type_from_name(parts[1]);
        if (type) {
            // Signals are known once the type's class or interface exists.
            gpointer klass = G_TYPE_IS_INTERFACE(type) ? g_type_default_interface_ref(type) : g_type_class_ref(type);
            const guint signal = g_signal_lookup(parts[2], type);
            if (signal) {
                const gulong hook = g_signal_add_emission_hook(signal, 0, listener, nullptr, nullptr);
                id = ++lastListener;
                listeners[id] = {signal, hook};
            }
            (void)klass; // kept: the hook lives as long as the program
        }
    }
    g_strfreev(parts);
    return id;
}

void RemoveGlobalListener(guint id)
{
    const auto found = listeners.find(id);
    if (found == listeners.end())
        return;
    g_signal_remove_emission_hook(found->second.signal, found->second.hook);
    listeners.erase(found);
}

AtkObject* UtilRoot()
{
    return theModule ? theModule->Root() : nullptr;
}

const gchar* UtilToolkitName()
{
    return "FLTK";
}

const gchar* UtilToolkitVersion()
{
    return "1.3";
}

// --- The module --------------------------------------------------------------

bool Module::Start()
{
    auto* util = ATK_UTIL_CLASS(g_type_class_ref(ATK_TYPE_UTIL));
    util->add_global_event_listener = AddGlobalListener;
    util->remove_global_event_listener = RemoveGlobalListener;
    util->get_root = UtilRoot;
    util->get_toolkit_name = UtilToolkitName;
    util->get_toolkit_version = UtilToolkitVersion;

    root_ = ATK_OBJECT(g_object_new(ApplicationType(), nullptr));
    atk_object_set_role(root_, ATK_ROLE_APPLICATION);

    context_ = g_main_context_default();
    if (!g_main_context_acquire(context_))
        return false;
    return atk_bridge_adaptor_init(nullptr, nullptr) == 0;
}

AtkObject* Module::ObjectOf(Node* node)
{
    const auto found = objects_.find(node);
    if (found != objects_.end())
        return found->second;
    auto* object = ATK_OBJECT(g_object_new(TypeFor(node->Kind()), nullptr));
    reinterpret_cast<Accessible*>(object)->node = node;
    object->role = AtkRoleOf(node->Kind());
    objects_[node] = object;
    Node* parent = node->Parent();
    atk_object_set_parent(object, parent ? ObjectOf(parent) : root_);
    return object;
}

void Module::Remove(Node& node)
{
    windows_.erase(std::remove(windows_.begin(), windows_.end(), &node), windows_.end());
    seen_.erase(&node);
    measures_.erase(&node);
    if (focused_ == &node)
        focused_ = nullptr;
    const auto found = objects_.find(&node);
    if (found == objects_.end())
        return;
    AtkObject* object = found->second;
    objects_.erase(found);
    reinterpret_cast<Accessible*>(object)->node = nullptr;
    atk_object_notify_state_change(object, ATK_STATE_DEFUNCT, TRUE);
    if (AtkObject* parent = atk_object_get_parent(object))
        g_signal_emit_by_name(parent, "children-changed::remove", -1, object);
    g_object_unref(object);
}

Measure& Module::MeasureOf(Node& node)
{
    Measure& measure = measures_[&node];
    const int length = node.TextLength();
    if (measure.bytes != length) {
        measure.bytes = length;
        measure.characters = CharacterCount(node.Text());
    }
    return measure;
}

int Module::ToCharacter(Node& node, int byte)
{
    const Measure& measure = MeasureOf(node);
    byte = std::clamp(byte, 0, measure.bytes);
    if (measure.bytes == measure.characters)
        return byte;
    if (byte == measure.bytes)
        return measure.characters;
    return CharacterCount(node.Text(0, byte));
}

int Module::ToByte(Node& node, int character)
{
    const Measure& measure = MeasureOf(node);
    character = std::clamp(character, 0, measure.characters);
    if (measure.bytes == measure.characters)
        return character;
    if (character == measure.characters)
        return measure.bytes;
    return ByteOf(node.Text(), character);
}

void Module::TextInserted(Node& node, int offset, std::string_view text)
{
    if (text.empty())
        return;
    const int characters = CharacterCount(text);
    if (Measure& measure = measures_[&node]; measure.bytes >= 0) {
        measure.bytes += static_cast<int>(text.size());
        measure.characters += characters;
    }
    const auto found = objects_.find(&node);
    if (found == objects_.end())
        return;
    const int at = ToCharacter(node, offset);
    const std::string copy(text);
    g_signal_emit_by_name(found->second, "text-insert", at, characters, copy.c_str());
}

void Module::TextErased(Node& node, int offset, std::string_view erased)
{
    if (erased.empty())
        return;
    const int characters = CharacterCount(erased);
    if (Measure& measure = measures_[&node]; measure.bytes >= 0) {
        measure.bytes -= static_cast<int>(erased.size());
        measure.characters -= characters;
    }
    const auto found = objects_.find(&node);
    if (found == objects_.end())
        return;
    const int at = ToCharacter(node, offset);
    const std::string copy(erased);
    g_signal_emit_by_name(found->second, "text-remove", at, characters, copy.c_str());
}

// What the toolkit does not announce is compared with what was last seen,
// after each of its events and before the loop waits: the focus, a window
// shown or hidden, the caret and the selection.
void Module::Report()
{
    // The bridge joins the bus a few turns of the loop after it is started,
    // and listens from then on: what is seen before is reported then, or a
    // window shown at once (a box at start-up) would never be announced.
    if (listeners.empty())
        return;
    Node* lost = nullptr;
    Node* gained = nullptr;
    for (Node* window : std::vector<Node*>(windows_)) {
        ReportNode(*window);
        for (Node* child : window->Children())
            ReportNode(*child);
    }
    for (Node* window : windows_) {
        if (window->Focused())
            gained = window;
        for (Node* child : window->Children())
            if (child->Focused())
                gained = child;
    }
    if (gained == focused_)
        return;
    lost = focused_;
    focused_ = gained;
    if (lost)
        atk_object_notify_state_change(ObjectOf(lost), ATK_STATE_FOCUSED, FALSE);
    if (gained) {
        AtkObject* object = ObjectOf(gained);
        atk_object_notify_state_change(object, ATK_STATE_FOCUSED, TRUE);
        atk_focus_tracker_notify(object);
    }
}

void Module::ReportNode(Node& node)
{
    Seen& seen = seen_[&node];
    const bool known = seen.known;
    seen.known = true;
    AtkObject* object = ObjectOf(&node);

    const bool showing = node.Showing();
    if (showing != seen.showing) {
        seen.showing = showing;
        const bool window = IsWindow(node.Kind());
        const bool firstShown = window && showing && !seen.created;
        if (firstShown)
            g_signal_emit_by_name(root_, "children-changed::add", AccessibleIndexInParent(object), object);
        atk_object_notify_state_change(object, ATK_STATE_VISIBLE, showing);
        atk_object_notify_state_change(object, ATK_STATE_SHOWING, showing);
        if (firstShown) {
            seen.created = true;
            g_signal_emit_by_name(object, "create");
        }
        // Gone from the screen while it still exists: minimised, and back.
        if (window && !showing && node.Minimized()) {
            seen.minimized = true;
            atk_object_notify_state_change(object, ATK_STATE_ICONIFIED, TRUE);
            g_signal_emit_by_name(object, "minimize");
        } else if (window && showing && seen.minimized) {
            seen.minimized = false;
            atk_object_notify_state_change(object, ATK_STATE_ICONIFIED, FALSE);
            g_signal_emit_by_name(object, "restore");
        }
    }
    std::string name = node.Name();
    if (name != seen.name) {
        seen.name = std::move(name);
        if (known)
            g_object_notify(G_OBJECT(object), "accessible-name");
    }
    if (IsWindow(node.Kind())) {
        const bool active = node.Active();
        if (active != seen.active) {
            seen.active = active;
            atk_object_notify_state_change(object, ATK_STATE_ACTIVE, active);
            g_signal_emit_by_name(object, active ? "activate" : "deactivate");
        }
    }
    if (node.Kind() == Role::Text) {
        const int caret = node.Caret();
        int start = 0, end = 0;
        if (!node.Selection(start, end))
            start = end = 0;
        if (caret != seen.caret || start != seen.selectionStart || end != seen.selectionEnd) {
            const bool caretMoved = caret != seen.caret;
            const bool selectionChanged = start != seen.selectionStart || end != seen.selectionEnd;
            seen.caret = caret;
            seen.selectionStart = start;
            seen.selectionEnd = end;
            if (known && caretMoved)
                g_signal_emit_by_name(object, "text-caret-moved", ToCharacter(node, caret));
            if (known && selectionChanged)
                g_signal_emit_by_name(object, "text-selection-changed");
        }
    }
}

void Module::FinishCycle()
{
    if (!cycleOpen_)
        return;
    cycleOpen_ = false;
    g_poll(pollFds_.data(), static_cast<guint>(pollCount_), 0);
    if (g_main_context_check(context_, priority_, pollFds_.data(), pollCount_))
        g_main_context_dispatch(context_);
}

// GLib's main context in the toolkit's loop: its descriptors and its next
// timeout become the toolkit's, and each time the loop is about to wait
// the context's ready sources are dispatched. Whatever they do (a method
// call from a screen reader) runs here, between two of the toolkit's
// events, never in the middle of one.
int Module::BeforeWait(std::vector<PollFd>& fds)
{
    fds.clear();
    if (inside_)
        return -1; // a loop run from within a dispatch: the outer turn finishes it
    inside_ = true;
    FinishCycle();
    Report();
    int timeout = -1;
    for (int round = 0;; ++round) {
        const gboolean ready = g_main_context_prepare(context_, &priority_);
        for (;;) {
            pollCount_ = g_main_context_query(context_, priority_, &timeout, pollFds_.data(),
                                              static_cast<gint>(pollFds_.size()));
            if (pollCount_ <= static_cast<int>(pollFds_.size()))
                break;
            pollFds_.resize(static_cast<std::size_t>(pollCount_));
        }
        cycleOpen_ = true;
        if (!ready || round == 16) {
            if (ready)
                timeout = 0;
            break;
        }
        FinishCycle();
    }
    for (int i = 0; i < pollCount_; ++i) {
        const GPollFD& p = pollFds_[static_cast<std::size_t>(i)];
        fds.push_back({p.fd, (p.events & (G_IO_IN | G_IO_HUP | G_IO_ERR)) != 0, (p.events & G_IO_OUT) != 0,
                       (p.events & G_IO_PRI) != 0});
    }
    inside_ = false;
    return timeout;
}

} // namespace

Bridge* fltk_backend::accessibility::StartBridge(const char* programName)
{
    if (theModule)
        return theModule;
    auto* module = new Module(programName ? programName : "");
    theModule = module;
    if (!module->Start()) {
        theModule = nullptr;
        delete module;
        return nullptr;
    }
    return module;
}
