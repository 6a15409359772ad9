// Implements: the GObject types of the program's ATK objects (the
// application, and a frame, an alert, a label, a push button, a text and a
// pop-up menu's window, menu, entries and separators as nodes), their
// names, children and states, the component, action and (for a menu)
// selection interfaces, and which type and role each kind of node gets.
// Does not: implement the text interfaces (AtkText.cpp), keep the objects
// (AtkApplication.cpp) or report changes to the bus.

#include "AtkObjects.h"

#include "AtkApplication.h"
#include "AtkText.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace fltk_backend::accessibility {
namespace {

// The instance behind each node object of whatever subtype. AtkObject has to stay the first
// member, because GObject hands out a pointer to the start of the instance and NodeOf and
// DetachNode cast that pointer straight to NodeObject. The node is borrowed, the string is owned.
struct NodeObject {
    AtkObject parent;
    Node* node;        // null once the control has gone
    std::string* name; // what get_name last handed out
};

// Adds no slots of its own; its size goes into the type info of the base type and of each subtype,
// and the two must agree.
struct NodeObjectClass {
    AtkObjectClass parent;
};

// The application object: the root of the program's tree on the bus.
struct ApplicationClass {
    AtkObjectClass parent;
};

// The pointer goes into the application's own string, so the caller must not free it. Like the
// other callbacks that use theApplication, this needs it set before ATK asks.
const gchar* ApplicationName(AtkObject*)
{
    return theApplication->ProgramName().c_str();
}

gint ApplicationChildCount(AtkObject*)
{
    return static_cast<gint>(theApplication->Windows().size());
}

// ATK's ref_child hands the caller a reference to drop, so one is added here on top of those the
// object already has. Asking for a child also makes its object if there was none yet.
AtkObject* ApplicationChild(AtkObject*, gint index)
{
    const auto& windows = theApplication->Windows();
    // With two windows, 0 and 1 are answered, while -1 and 2 give null.
    if (index < 0 || static_cast<std::size_t>(index) >= windows.size())
        return nullptr;
    return ATK_OBJECT(g_object_ref(theApplication->ObjectOf(windows[static_cast<std::size_t>(index)])));
}

// GObject runs this once, when the class is first needed. Slots left alone keep ATK's defaults.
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
        // The instance is a bare AtkObject with no node field, as the callbacks above read
        // theApplication instead. NodeOf must therefore not be called on the application object:
        // it would read past the end of the instance.
        const GTypeInfo info = {sizeof(ApplicationClass), nullptr, nullptr, ApplicationClassInit, nullptr, nullptr,
                                sizeof(AtkObject),        0,       nullptr, nullptr};
        type = g_type_register_static(ATK_TYPE_OBJECT, "CpuidviewApplication", &info, GTypeFlags(0));
    }
    return type;
}

// The common part of windows and controls.
const gchar* NodeObjectName(AtkObject* object)
{
    auto* self = reinterpret_cast<NodeObject*>(object);
    if (!self->node)
        return "";
    *self->name = self->node->Name();
    return self->name->c_str();
}

gint NodeObjectChildCount(AtkObject* object)
{
    Node* node = NodeOf(object);
    return node ? static_cast<gint>(node->Children().size()) : 0;
}

AtkObject* NodeObjectChild(AtkObject* object, gint index)
{
    Node* node = NodeOf(object);
    if (!node)
        return nullptr;
    // One list serves both the range check and the lookup. IndexInParent searches the same order,
    // so an index from there finds the same child here.
    const auto children = node->Children();
    if (index < 0 || static_cast<std::size_t>(index) >= children.size())
        return nullptr;
    return ATK_OBJECT(g_object_ref(theApplication->ObjectOf(children[static_cast<std::size_t>(index)])));
}

// Builds a new set on each call from what the node says at that moment; the caller owns the set.
AtkStateSet* NodeObjectStates(AtkObject* object)
{
    AtkStateSet* states = atk_state_set_new();
    Node* node = NodeOf(object);
    if (!node) {
        // Defunct stands alone, since with the node gone there is nothing left to ask about the
        // rest.
        atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
        return states;
    }
    if (node->Enabled()) {
        atk_state_set_add_state(states, ATK_STATE_ENABLED);
        atk_state_set_add_state(states, ATK_STATE_SENSITIVE);
    }
    if (node->Showing()) {
        atk_state_set_add_state(states, ATK_STATE_VISIBLE);
        atk_state_set_add_state(states, ATK_STATE_SHOWING);
    }
    // What depends on the kind of node. Only the three window kinds can be active, and an alert is
    // reported as modal whatever its state.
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
    case Role::Window:
        if (node->Active())
            atk_state_set_add_state(states, ATK_STATE_ACTIVE);
        break;
    case Role::Label:
    case Role::Separator:
        break;
    case Role::PopupMenu:
        atk_state_set_add_state(states, ATK_STATE_FOCUSABLE);
        break;
    case Role::MenuItem:
        atk_state_set_add_state(states, ATK_STATE_FOCUSABLE);
        atk_state_set_add_state(states, ATK_STATE_SELECTABLE);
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
    // Focus and selection are asked of a node of any kind, so they stay outside the switch.
    if (node->Focused())
        atk_state_set_add_state(states, ATK_STATE_FOCUSED);
    if (node->Selected())
        atk_state_set_add_state(states, ATK_STATE_SELECTED);
    return states;
}

// GObject zeroes the instance memory but runs no C++ constructors, hence a string made with new
// rather than held as a member. Until NewNodeObject sets the node, the object answers as defunct.
void NodeObjectInit(GTypeInstance* instance, gpointer)
{
    auto* self = reinterpret_cast<NodeObject*>(instance);
    self->node = nullptr;
    self->name = new std::string;
}

// Set once in the base type's class init and used by finalize to reach AtkObject's own. Subtypes
// inherit the finalize slot without running that init again, so this stays AtkObject's class for
// them too.
GObjectClass* nodeObjectParentClass = nullptr;

void NodeObjectFinalize(GObject* object)
{
    // Only the string is freed here. The parent's finalize must still run, or what AtkObject
    // itself holds would leak.
    delete reinterpret_cast<NodeObject*>(object)->name;
    nodeObjectParentClass->finalize(object);
}

void NodeObjectClassInit(gpointer klass, gpointer)
{
    nodeObjectParentClass = G_OBJECT_CLASS(g_type_class_peek_parent(klass));
    G_OBJECT_CLASS(klass)->finalize = NodeObjectFinalize;
    auto* atk = ATK_OBJECT_CLASS(klass);
    atk->get_name = NodeObjectName;
    atk->get_n_children = NodeObjectChildCount;
    atk->ref_child = NodeObjectChild;
    atk->get_index_in_parent = IndexInParent;
    atk->ref_state_set = NodeObjectStates;
}

GType NodeObjectType()
{
    static GType type = 0;
    if (!type) {
        // The instance init given here also runs for objects of the subtypes, which is why Subtype
        // passes none.
        const GTypeInfo info = {sizeof(NodeObjectClass), nullptr, nullptr, NodeObjectClassInit, nullptr, nullptr,
                                sizeof(NodeObject),      0,       NodeObjectInit, nullptr};
        type = g_type_register_static(ATK_TYPE_OBJECT, "CpuidviewAccessible", &info, GTypeFlags(0));
    }
    return type;
}

// Component: where it is, and the focus.
void ComponentExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height, AtkCoordType coords)
{
    Node* node = NodeOf(component);
    Rect r = node ? node->ScreenBounds() : Rect{};
    // Bounds start as screen coordinates and are made relative by taking off the origin's corner.
    // A button at (130, 90) in a parent at (100, 50) gives (30, 40) for ATK_XY_PARENT. For
    // ATK_XY_WINDOW the origin is the topmost ancestor.
    if (node && coords != ATK_XY_SCREEN) {
        Node* origin = coords == ATK_XY_PARENT ? node->Parent() : node;
        if (coords == ATK_XY_WINDOW)
            while (origin && origin->Parent())
                origin = origin->Parent();
        // A top-level node is its own origin in window coordinates and so sits at (0, 0). In
        // parent coordinates it has no origin at all, neither branch applies and the screen
        // position stands.
        if (origin && origin != node) {
            const Rect o = origin->ScreenBounds();
            r.x -= o.x;
            r.y -= o.y;
        } else if (origin == node) {
            r.x = r.y = 0;
        }
    }
    // Any of the four results may be null when the caller doesn't want it.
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
    // Looks one level down only, and the first child in order that contains the point wins. The
    // point is passed on in the caller's coordinate type, which the child's own extents are then
    // computed in.
    for (Node* child : node->Children()) {
        AtkObject* object = theApplication->ObjectOf(child);
        if (atk_component_contains(ATK_COMPONENT(object), x, y, coords))
            return ATK_OBJECT(g_object_ref(object));
    }
    return nullptr;
}

// The contains slot isn't set, so ATK's default answers it from get_extents; ComponentAt relies on
// that.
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
    // The result of the call only says that the click was passed on, not what came of it.
    node->Click();
    return TRUE;
}

// Must agree with the index tests in the functions around it, which accept 0 alone.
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

// Selection: a menu's entry that the arrows or the pointer have reached. A
// reader only reads it; choosing an entry is the user's.
std::vector<Node*> SelectedChildren(AtkSelection* selection)
{
    // Collected afresh on each call, in child order; empty when the node has gone.
    std::vector<Node*> selected;
    if (Node* node = NodeOf(selection))
        for (Node* child : node->Children())
            if (child->Selected())
                selected.push_back(child);
    return selected;
}

// The index counts among the selected children, not all of them. If only the third of three
// entries is selected, index 0 gives that entry and index 1 gives null.
AtkObject* SelectionAt(AtkSelection* selection, gint index)
{
    const auto selected = SelectedChildren(selection);
    if (index < 0 || static_cast<std::size_t>(index) >= selected.size())
        return nullptr;
    return ATK_OBJECT(g_object_ref(theApplication->ObjectOf(selected[static_cast<std::size_t>(index)])));
}

gint SelectionCount(AtkSelection* selection)
{
    return static_cast<gint>(SelectedChildren(selection).size());
}

// Here the index counts among all children, as in ref_child. With the third of three entries
// selected, 2 is true and 0 is false.
gboolean ChildSelected(AtkSelection* selection, gint index)
{
    Node* node = NodeOf(selection);
    if (!node)
        return FALSE;
    const auto children = node->Children();
    return index >= 0 && static_cast<std::size_t>(index) < children.size() &&
           children[static_cast<std::size_t>(index)]->Selected();
}

// Fits both the add and the remove slot, which share a signature. FALSE tells the caller that
// nothing changed.
gboolean SelectionRefused(AtkSelection*, gint)
{
    return FALSE;
}

gboolean WholeSelectionRefused(AtkSelection*)
{
    return FALSE;
}

void SelectionInit(gpointer iface, gpointer)
{
    auto* selection = static_cast<AtkSelectionIface*>(iface);
    selection->ref_selection = SelectionAt;
    selection->get_selection_count = SelectionCount;
    selection->is_child_selected = ChildSelected;
    selection->add_selection = SelectionRefused;
    selection->remove_selection = SelectionRefused;
    selection->clear_selection = WholeSelectionRefused;
    selection->select_all_selection = WholeSelectionRefused;
}

// Makes a type that differs from the base only in its name and interfaces. Class and instance
// sizes repeat the base's, and the null init functions leave the inherited slots as they are.
GType Subtype(const char* name, std::initializer_list<std::pair<GType, GInterfaceInitFunc>> interfaces)
{
    const GTypeInfo info = {sizeof(NodeObjectClass), nullptr, nullptr, nullptr, nullptr, nullptr,
                            sizeof(NodeObject),      0,       nullptr, nullptr};
    const GType type = g_type_register_static(NodeObjectType(), name, &info, GTypeFlags(0));
    for (const auto& [iface, init] : interfaces) {
        // A local is enough, because GObject copies the structure when the interface is added. A
        // null init is allowed: the frame's ATK_TYPE_WINDOW needs none, as that interface brings
        // signals rather than methods to fill in.
        const GInterfaceInfo interfaceInfo = {init, nullptr, nullptr};
        g_type_add_interface_static(type, iface, &interfaceInfo);
    }
    return type;
}

GType TypeFor(Role role)
{
    // The first call registers all five types, whatever role it asks about. Being static, each is
    // registered once; GObject refuses a second type of the same name.
    static const GType frame = Subtype("CpuidviewFrame", {{ATK_TYPE_COMPONENT, ComponentInit}, {ATK_TYPE_WINDOW, nullptr}});
    static const GType button =
        Subtype("CpuidviewPushButton", {{ATK_TYPE_COMPONENT, ComponentInit}, {ATK_TYPE_ACTION, ActionInit}});
    static const GType text = Subtype("CpuidviewText", {{ATK_TYPE_COMPONENT, ComponentInit},
                                                        {ATK_TYPE_TEXT, InitTextInterface},
                                                        {ATK_TYPE_EDITABLE_TEXT, InitEditableTextInterface}});
    static const GType label = Subtype("CpuidviewLabel", {{ATK_TYPE_COMPONENT, ComponentInit}});
    static const GType menu =
        Subtype("CpuidviewMenu", {{ATK_TYPE_COMPONENT, ComponentInit}, {ATK_TYPE_SELECTION, SelectionInit}});
    // The choice goes by the interfaces a kind needs, not by its role. Menu entries and separators
    // share the label's type because they offer only the component interface, and AtkRoleOf tells
    // them apart.
    switch (role) {
    case Role::Frame:
    case Role::Alert:
    case Role::Window:
        return frame;
    case Role::PopupMenu:
        return menu;
    case Role::Label:
    case Role::MenuItem:
    case Role::Separator:
        return label;
    case Role::PushButton:
        return button;
    case Role::Text:
        return text;
    }
    // Reached only by a value outside the cases above.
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
    case Role::Window:
        return ATK_ROLE_WINDOW;
    case Role::PopupMenu:
        return ATK_ROLE_POPUP_MENU;
    case Role::MenuItem:
        return ATK_ROLE_MENU_ITEM;
    case Role::Separator:
        return ATK_ROLE_SEPARATOR;
    }
    return ATK_ROLE_UNKNOWN;
}

} // namespace

// The caller gets the first reference. The root's children aren't stored in it but looked up in
// the application's window list on demand.
AtkObject* NewApplicationObject()
{
    AtkObject* root = ATK_OBJECT(g_object_new(ApplicationType(), nullptr));
    atk_object_set_role(root, ATK_ROLE_APPLICATION);
    return root;
}

// Type and role are fixed here from the kind the node has now; a later change of kind would show
// only in the states. The object doesn't own the node, so DetachNode has to be called before the
// node is destroyed.
AtkObject* NewNodeObject(Node& node)
{
    auto* object = ATK_OBJECT(g_object_new(TypeFor(node.Kind()), nullptr));
    reinterpret_cast<NodeObject*>(object)->node = &node;
    object->role = AtkRoleOf(node.Kind());
    return object;
}

// A reader may hold a reference long after the control is gone. From here on such an object gives
// an empty name, no children, index -1 and the defunct state instead of touching the old node.
void DetachNode(AtkObject* object)
{
    reinterpret_cast<NodeObject*>(object)->node = nullptr;
}

// Takes an untyped pointer so that AtkObject, AtkComponent, AtkAction, AtkSelection and AtkText
// pointers all fit: in GObject an interface pointer is the instance pointer itself.
Node* NodeOf(gpointer object)
{
    return reinterpret_cast<NodeObject*>(object)->node;
}

gint IndexInParent(AtkObject* object)
{
    Node* node = NodeOf(object);
    if (!node)
        return -1;
    // A node without a parent is a top-level window, whose siblings are the application's windows.
    // The third one there gets index 2; a node in neither list gets -1.
    const std::vector<Node*> siblings = node->Parent() ? node->Parent()->Children() : theApplication->Windows();
    const auto at = std::find(siblings.begin(), siblings.end(), node);
    return at == siblings.end() ? -1 : static_cast<gint>(at - siblings.begin());
}

} // namespace fltk_backend::accessibility
