// Implements: the module's ATK side as the widget side drives it: ATK's
// utility hooks (the root, event listeners by name), the objects of the
// program's nodes, the changes the toolkit does not announce (focus,
// windows shown, minimised and restored, caret, selection, a menu's entry
// reached, names) and
// GLib's main context run inside the toolkit's loop.
// Does not: answer for one object (AtkObjects.cpp, AtkText.cpp).

#define ATK_DISABLE_DEPRECATION_WARNINGS // the focus tracker is what the bridge still listens to
#include "AtkApplication.h"

#include "AtkObjects.h"

#include <atk-bridge.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace fltk_backend::accessibility {
namespace {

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

// Keys, offered to the screen reader before the program handles them: the
// bridge listens here and asks the reader, which may keep a key for itself.
struct KeyListener {
    AtkKeySnoopFunc function;
    gpointer data;
};
std::map<guint, KeyListener> keyListeners;

guint AddKeyListener(AtkKeySnoopFunc function, gpointer data)
{
    keyListeners[++lastListener] = {function, data};
    return lastListener;
}

void RemoveKeyListener(guint id)
{
    keyListeners.erase(id);
}

AtkObject* UtilRoot()
{
    return theApplication ? theApplication->Root() : nullptr;
}

const gchar* UtilToolkitName()
{
    return "FLTK";
}

const gchar* UtilToolkitVersion()
{
    return "1.3";
}

} // namespace

bool AtkApplication::Start()
{
    auto* util = ATK_UTIL_CLASS(g_type_class_ref(ATK_TYPE_UTIL));
    util->add_global_event_listener = AddGlobalListener;
    util->remove_global_event_listener = RemoveGlobalListener;
    util->add_key_event_listener = AddKeyListener;
    util->remove_key_event_listener = RemoveKeyListener;
    util->get_root = UtilRoot;
    util->get_toolkit_name = UtilToolkitName;
    util->get_toolkit_version = UtilToolkitVersion;

    root_ = NewApplicationObject();

    context_ = g_main_context_default();
    if (!g_main_context_acquire(context_))
        return false;
    return atk_bridge_adaptor_init(nullptr, nullptr) == 0;
}

AtkObject* AtkApplication::ObjectOf(Node* node)
{
    const auto found = objects_.find(node);
    if (found != objects_.end())
        return found->second;
    AtkObject* object = NewNodeObject(*node);
    objects_[node] = object;
    Node* parent = node->Parent();
    atk_object_set_parent(object, parent ? ObjectOf(parent) : root_);
    return object;
}

void AtkApplication::Remove(Node& node)
{
    windows_.erase(std::remove(windows_.begin(), windows_.end(), &node), windows_.end());
    const auto seen = seen_.find(&node);
    const Seen was = seen == seen_.end() ? Seen{} : seen->second;
    if (seen != seen_.end())
        seen_.erase(seen);
    offsets_.Forget(node);
    if (focused_ == &node)
        focused_ = nullptr;
    const auto found = objects_.find(&node);
    if (found == objects_.end())
        return;
    AtkObject* object = found->second;
    // A window that goes (the menu's, as it closes) gives up the keyboard first.
    if (IsWindow(node.Kind()) && !listeners.empty()) {
        if (was.active)
            g_signal_emit_by_name(object, "deactivate");
        if (was.created)
            g_signal_emit_by_name(object, "destroy");
        if (was.active)
            atk_object_notify_state_change(object, ATK_STATE_ACTIVE, FALSE);
    }
    objects_.erase(found);
    DetachNode(object);
    atk_object_notify_state_change(object, ATK_STATE_DEFUNCT, TRUE);
    if (AtkObject* parent = atk_object_get_parent(object))
        g_signal_emit_by_name(parent, "children-changed::remove", -1, object);
    g_object_unref(object);
}

void AtkApplication::TextInserted(Node& node, int offset, std::string_view text)
{
    if (text.empty())
        return;
    const int characters = offsets_.Inserted(node, text);
    const auto found = objects_.find(&node);
    if (found == objects_.end())
        return;
    const int at = offsets_.ToCharacter(node, offset);
    const std::string copy(text);
    g_signal_emit_by_name(found->second, "text-insert", at, characters, copy.c_str());
}

void AtkApplication::TextErased(Node& node, int offset, std::string_view erased)
{
    if (erased.empty())
        return;
    const int characters = offsets_.Erased(node, erased);
    const auto found = objects_.find(&node);
    if (found == objects_.end())
        return;
    const int at = offsets_.ToCharacter(node, offset);
    const std::string copy(erased);
    g_signal_emit_by_name(found->second, "text-remove", at, characters, copy.c_str());
}

// What the toolkit does not announce is compared with what was last seen,
// after each of its events and before the loop waits: the focus, a window
// shown or hidden, the caret and the selection.
void AtkApplication::Report()
{
    // The bridge joins the bus a few turns of the loop after it is started,
    // and listens from then on: what is seen before is reported then, or a
    // window shown at once (a box at start-up) would never be announced.
    if (listeners.empty())
        return;
    Node* lost = nullptr;
    Node* gained = nullptr;
    // Windows, their controls, and a menu's entries within its window; a
    // window that gave up the keyboard (a menu that closes) told before the
    // one that takes it back, as a reader expects a window to be left first.
    std::vector<Node*> nodes(windows_);
    std::stable_partition(nodes.begin(), nodes.end(), [this](Node* window) {
        const auto seen = seen_.find(window);
        return seen != seen_.end() && seen->second.active && !window->Active();
    });
    for (std::size_t i = 0; i < nodes.size(); ++i)
        for (Node* child : nodes[i]->Children())
            nodes.push_back(child);
    for (Node* node : nodes)
        ReportNode(*node);
    for (Node* node : nodes)
        if (node->Focused())
            gained = node;
    if (gained == focused_)
        return;
    lost = focused_;
    focused_ = gained;
    if (lost)
        atk_object_notify_state_change(ObjectOf(lost), ATK_STATE_FOCUSED, FALSE);
    if (gained) {
        AtkObject* object = ObjectOf(gained);
        // A menu's entry reached by the arrows is its menu's active descendant.
        if (gained->Kind() == Role::MenuItem && gained->Parent())
            g_signal_emit_by_name(ObjectOf(gained->Parent()), "active-descendant-changed", object);
        atk_object_notify_state_change(object, ATK_STATE_FOCUSED, TRUE);
        atk_focus_tracker_notify(object);
    }
}

void AtkApplication::ReportNode(Node& node)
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
            g_signal_emit_by_name(root_, "children-changed::add", IndexInParent(object), object);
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
    // A window moved or resized (and the controls it moves with them), as
    // the window manager or the user did it.
    if (showing) {
        const Rect bounds = node.ScreenBounds();
        const Rect& was = seen.bounds;
        if (bounds.x != was.x || bounds.y != was.y || bounds.width != was.width || bounds.height != was.height) {
            seen.bounds = bounds;
            if (known) {
                AtkRectangle rectangle{bounds.x, bounds.y, bounds.width, bounds.height};
                g_signal_emit_by_name(object, "bounds-changed", &rectangle);
            }
        }
    }
    // A menu's entry reached or left: told by the entry, and its menu's selection.
    const bool selected = node.Selected();
    if (selected != seen.selected) {
        seen.selected = selected;
        atk_object_notify_state_change(object, ATK_STATE_SELECTED, selected);
        if (node.Parent())
            g_signal_emit_by_name(ObjectOf(node.Parent()), "selection-changed");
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
            // As GTK tells it: the window's event, then its state.
            g_signal_emit_by_name(object, active ? "activate" : "deactivate");
            atk_object_notify_state_change(object, ATK_STATE_ACTIVE, active);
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
                g_signal_emit_by_name(object, "text-caret-moved", offsets_.ToCharacter(node, caret));
            if (known && selectionChanged)
                g_signal_emit_by_name(object, "text-selection-changed");
        }
    }
}

bool AtkApplication::OfferKey(const Key& key)
{
    if (keyListeners.empty() || inside_)
        return false;
    inside_ = true;
    // What the key's predecessors changed is told first, and the bus's
    // waiting work done: the reader hears of the key in the order it came.
    FinishCycle();
    Report();
    std::string text = key.text;
    AtkKeyEventStruct event{};
    event.type = key.press ? ATK_KEY_EVENT_PRESS : ATK_KEY_EVENT_RELEASE;
    event.state = key.modifiers;
    event.keyval = key.keysym;
    event.length = static_cast<gint>(text.size());
    event.string = text.data();
    event.keycode = static_cast<guint16>(key.keycode);
    event.timestamp = key.timestamp;
    bool taken = false;
    // A listener may go (or come) while another one is asked.
    for (const auto& [id, listener] : std::map<guint, KeyListener>(keyListeners))
        if (keyListeners.count(id) && listener.function(&event, listener.data))
            taken = true;
    inside_ = false;
    return taken;
}

void AtkApplication::FinishCycle()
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
int AtkApplication::BeforeWait(std::vector<PollFd>& fds)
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
        // What a call dispatched here changed (a reader setting the caret)
        // is told before the loop waits, not once something wakes it.
        Report();
    }
    for (int i = 0; i < pollCount_; ++i) {
        const GPollFD& p = pollFds_[static_cast<std::size_t>(i)];
        fds.push_back({p.fd, (p.events & (G_IO_IN | G_IO_HUP | G_IO_ERR)) != 0, (p.events & G_IO_OUT) != 0,
                       (p.events & G_IO_PRI) != 0});
    }
    inside_ = false;
    return timeout;
}

AtkSide* StartAtkSide(const char* programName)
{
    if (theApplication)
        return theApplication;
    auto* application = new AtkApplication(programName ? programName : "");
    theApplication = application;
    if (!application->Start()) {
        theApplication = nullptr;
        delete application;
        return nullptr;
    }
    return application;
}

} // namespace fltk_backend::accessibility
