#!/usr/bin/python3
"""The program as a screen reader finds it: a client of the accessibility bus
(pyatspi) reads the window, presses the button, reads the lines, edits the
memo and follows the focus, while the program runs as users start it.

    accessibility_test.py PROGRAM FORM CPUID_READING XDRIVE BROKEN_FORM_PROGRAM [unittest arguments]

Bus, ErrorBox: on an X screen whose accessibility bus is up (with-a11y-bus.sh).
DenseScreen: the same at 192 dpi.
Desktop: the same, under a window manager that minimises and restores.
NoBus: on a screen without one; the program must not even load the module.
"""

import ctypes
import ctypes.util
import os
import re
import subprocess
import sys
import tempfile
import time
import unittest
import warnings
sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import shared_checks  # noqa: E402  (what the Python suites share)

# pyatspi calls parts of its own library that are deprecated: not ours to report.
warnings.simplefilter("ignore", DeprecationWarning)
warnings.simplefilter("ignore", ImportWarning)

PROGRAM, FORM, CPUID_READING, XDRIVE, BROKEN_FORM_PROGRAM = sys.argv[1:6]
del sys.argv[1:6]
# What the program with a misspelt property in its description says when it starts.
BROKEN_FORM_MESSAGE = "Error reading TFORM1, line 19: unknown property 'Widht' of TButton"
MODULE = "libcpuidview_accessibility.so"
# Another program's clipboard: X's, or a Wayland session's when there is no X screen.
CLIPBOARD_TOOLS = ((["xclip", "-selection", "clipboard", "-i"], ["xclip", "-selection", "clipboard", "-o"])
                   if os.environ.get("DISPLAY") else (["wl-copy"], ["wl-paste", "--no-newline"]))
CPU = shared_checks.reading_processor()
# A selection owner of the tests' own, built beside the X driver.
SLOW_SELECTION_OWNER = os.path.join(os.path.dirname(XDRIVE), "slow-selection-owner")


def x_selection_owner(selection):
    """The window that the X server has as the selection's owner now (0: none)."""
    xlib = ctypes.CDLL(ctypes.util.find_library("X11"))
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XGetSelectionOwner.restype = ctypes.c_ulong
    xlib.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = xlib.XOpenDisplay(None)
    if not display:
        raise RuntimeError("cannot open the X display")
    try:
        return xlib.XGetSelectionOwner(display, xlib.XInternAtom(display, selection.encode(), 0))
    finally:
        xlib.XCloseDisplay(display)


def start_program(program=PROGRAM):
    return subprocess.Popen(["taskset", "-c", str(CPU), program], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)


def stop_program(process, title):
    """Closes the window as the user would; what the program printed, and how it ended."""
    subprocess.run([XDRIVE, "close", title], check=True)
    try:
        out, err = process.communicate(timeout=15)
    except subprocess.TimeoutExpired:
        process.kill()
        out, err = process.communicate()
    return out + err, process.returncode


def mapped_files(pid):
    with open(f"/proc/{pid}/maps") as maps:
        return maps.read()


def wait_for_window(title):
    subprocess.run([XDRIVE, "wait", title], check=True)


def linked_libraries(program):
    """The names of the libraries the loader brings in with the program itself."""
    listing = subprocess.run(["ldd", program], check=True, capture_output=True, text=True).stdout
    return {line.split()[0] for line in listing.splitlines() if line.strip()}


class NoBus(unittest.TestCase):
    """Without an accessibility bus the module stays on the disk, and with it
    ATK and whatever else only the module brings in. FLTK 1.4 links D-Bus and
    GLib itself (through its Wayland and Pango parts): those the program maps
    with or without a bus, so only what it does not link is looked for."""

    def start_and_look(self):
        form, _ = shared_checks.form_and_controls(FORM)
        linked = linked_libraries(PROGRAM)
        looked_for = [name for name in (MODULE, "libatk", "libdbus", "libglib")
                      if not any(library.startswith(name) for library in linked)]
        self.assertIn(MODULE, looked_for)
        self.assertIn("libatk", looked_for)
        process = start_program()
        try:
            wait_for_window(form["caption"])
            loaded = {line.split()[-1] for line in mapped_files(process.pid).splitlines()
                      if any(name in line for name in looked_for)}
            self.assertEqual(loaded, set())
        finally:
            self.assertEqual(stop_program(process, form["caption"]), ("", 0))

    def test_without_a_bus_nothing_is_loaded_and_nothing_printed(self):
        self.start_and_look()

    def test_a_bus_named_by_a_launcher_that_has_gone_is_no_bus(self):
        for address in ("unix:path=/nonexistent/at-spi/bus", "unix:abstract=/tmp/dbus-nonexistent-a11y",
                        "unix:path=/nonexistent/a;unix:abstract=/tmp/dbus-nonexistent-b,guid=0123"):
            with self.subTest(address=address):
                subprocess.run(["xprop", "-root", "-f", "AT_SPI_BUS", "8s", "-set", "AT_SPI_BUS", address],
                               check=True)
                try:
                    self.start_and_look()
                finally:
                    subprocess.run(["xprop", "-root", "-remove", "AT_SPI_BUS"], check=True)


class BusGoes(unittest.TestCase):
    """A desktop's accessibility bus that ends while the program runs (its
    launcher restarted, the session ending) leaves the program as it was."""

    def test_the_window_goes_on_after_its_bus_has_gone(self):
        form, controls = shared_checks.form_and_controls(FORM)
        bounds = shared_checks.read_bounds(FORM)
        helper = os.path.join(os.path.dirname(os.path.abspath(__file__)), "with-a11y-bus.sh")
        # The bus lives as long as this shell waits for its input.
        bus = subprocess.Popen([helper, "sh", "-c", "echo up; read _"], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        process = None
        try:
            self.assertEqual(bus.stdout.readline(), "up\n")
            process = start_program()
            try:
                wait_for_window(form["caption"])
                self.assertIn(MODULE, mapped_files(process.pid))
            finally:
                bus.stdin.close()
                bus.wait(timeout=30)
            button = bounds[controls[0]["name"]]
            memo = bounds[controls[1]["name"]]
            subprocess.run([XDRIVE, "click", form["caption"], str(button[0] + button[2] // 2),
                            str(button[1] + button[3] // 2)], check=True)
            # One line before the click, more once it has been handled; inside
            # the memo's frame, whose dark edge would join them all.
            inside = (memo[0] + 4, memo[1] + 4, memo[2] - 8, memo[3] - 8)
            subprocess.run([XDRIVE, "lines", form["caption"], "2", *map(str, inside)], check=True)
            self.assertEqual(stop_program(process, form["caption"]), ("", 0))
        finally:
            if process is not None and process.poll() is None:
                process.kill()
                process.wait()
            if bus.poll() is None:
                bus.kill()
                bus.wait()


class Client(unittest.TestCase):
    """A screen reader's view of one run of a program."""

    @classmethod
    def setUpClass(cls):
        import pyatspi
        from gi.repository import GLib
        cls.pyatspi = pyatspi
        cls.context = GLib.MainContext.default()
        cls.form, cls.controls = shared_checks.form_and_controls(FORM)

    def start(self, program):
        self.events = []
        self.listening = ["object:text-changed", "object:text-caret-moved", "object:state-changed:focused",
                          "object:state-changed:showing", "object:children-changed", "object:bounds-changed",
                          "object:state-changed:selected", "object:selection-changed",
                          "object:active-descendant-changed", "window"]
        self.pyatspi.Registry.registerEventListener(self.heard, *self.listening)
        self.addCleanup(self.pyatspi.Registry.deregisterEventListener, self.heard, *self.listening)
        self.process = start_program(program)
        self.addCleanup(lambda: self.process.poll() is None and self.process.kill())
        self.app = self.wait(lambda: shared_checks.application_of(self.pyatspi.Registry, self.process.pid), "the program on the bus")

    def heard(self, event):
        try:
            role = event.source.getRoleName()
            name = event.source.name
        except Exception:  # a source that has gone
            role = name = None
        self.events.append(Heard((event.type, role, event.detail1, event.detail2, event.any_data), name))

    def pump(self):
        while self.context.iteration(False):
            pass

    def wait(self, find, what, seconds=15):
        deadline = time.monotonic() + seconds
        while True:
            self.pump()
            found = find()
            if found:
                return found
            if time.monotonic() > deadline:
                self.fail(f"no {what} after {seconds} s; events: {self.events[-20:]}")
            time.sleep(0.02)

    def child(self, cls):
        index = [c["class"] for c in self.controls].index(cls)
        return self.frame.getChildAtIndex(index)

    def text(self):
        return self.memo.queryText().getText(0, -1)

    def text_lines(self):
        """The memo's lines, read a line at a time as a screen reader does."""
        text = self.memo.queryText()
        lines, offset, count = [], 0, text.characterCount
        while offset < count:
            line, start, end = text.getStringAtOffset(offset, self.pyatspi.TEXT_GRANULARITY_LINE)
            self.assertEqual(start, offset)
            self.assertGreater(end, start)
            lines.append(line.rstrip("\n"))
            offset = end
        return lines

    def heard_of(self, kind, role=None):
        return [e for e in self.events if e[0].startswith(kind) and (role is None or e[1] == role)]

    def click(self):
        action = self.button.queryAction()
        before = len(self.text_lines())
        self.assertTrue(action.doAction(0))
        self.wait(lambda: len(self.text_lines()) >= before + 8, "eight new lines")
        return self.text_lines()

    def press(self, *keys):
        subprocess.run([XDRIVE, "key", self.form["caption"], *keys], check=True)

class Heard(tuple):
    """One event as heard: type, source's role, details, data; and the source's name."""

    def __new__(cls, fields, name):
        heard = super().__new__(cls, fields)
        heard.name = name
        return heard


class ProgramWindow(Client):
    """The program's own window, from start to close."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.lines = shared_checks.expected_lines(CPUID_READING, CPU)

    def setUp(self):
        self.start(PROGRAM)
        self.frame = self.wait(lambda: next((c for c in self.app if c and c.name == self.form["caption"]), None),
                               "its frame")
        self.wait(lambda: self.frame.getState().contains(self.pyatspi.STATE_SHOWING), "the frame showing")
        self.button = self.child("TButton")
        self.memo = self.child("TMemo")

    def tearDown(self):
        # Closed with the module loaded, it ends as it always does, and quietly.
        self.assertEqual(stop_program(self.process, self.form["caption"]), ("", 0))



def window_geometry(title):
    """Where the X server has the window of this title: x, y, width, height in pixels."""
    listing = subprocess.run(["xwininfo", "-name", title], check=True, capture_output=True, text=True).stdout
    values = {}
    for key, name in (("Absolute upper-left X", "x"), ("Absolute upper-left Y", "y"), ("Width", "width"),
                      ("Height", "height")):
        values[name] = int(re.search(rf"^\s*{key}:\s*(-?\d+)", listing, re.M).group(1))
    return values


class DenseScreen(ProgramWindow):
    """On a screen of 192 dpi a reader is told where things are in the
    screen's pixels, where the window is twice its described size: whoever
    scales it, the program or (FLTK 1.4) the toolkit."""

    def setUp(self):
        subprocess.run(["xprop", "-root", "-f", "RESOURCE_MANAGER", "8s", "-set", "RESOURCE_MANAGER",
                        "Xft.dpi:\t192\n"], check=True)
        self.addCleanup(subprocess.run, ["xprop", "-root", "-remove", "RESOURCE_MANAGER"], check=True)
        super().setUp()

    def test_extents_are_the_screens_pixels(self):
        bounds = shared_checks.read_bounds(FORM)
        window = window_geometry(self.form["caption"])
        frame_box = self.frame.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        self.assertEqual((frame_box.x, frame_box.y, frame_box.width, frame_box.height),
                         (window["x"], window["y"], window["width"], window["height"]))
        for child, name in ((self.button, "TButton"), (self.memo, "TMemo")):
            control = bounds[next(c["name"] for c in self.controls if c["class"] == name)]
            box = child.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
            for got, expected in ((box.x - frame_box.x, 2 * control[0]), (box.y - frame_box.y, 2 * control[1]),
                                  (box.width, 2 * control[2]), (box.height, 2 * control[3])):
                self.assertLessEqual(abs(got - expected), 1, (name, got, expected))
        memo_box = self.memo.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        x, y, width, height = self.memo.queryText().getCharacterExtents(0, self.pyatspi.DESKTOP_COORDS)
        self.assertTrue(memo_box.x <= x and x + width <= memo_box.x + memo_box.width, (x, width))
        self.assertTrue(memo_box.y <= y and y + height <= memo_box.y + memo_box.height, (y, height))
        # The font at twice its size too: a letter as tall as at 96 dpi twice over.
        self.assertGreaterEqual(height, 2 * 11)


class Bus(ProgramWindow):
    """What a reader does with the program's window."""

    # --- tests ---------------------------------------------------------------

    def test_the_window_as_its_description_says(self):
        # A reader already listening hears the window come, however soon after start-up.
        self.wait(lambda: [e for e in self.heard_of("object:state-changed:showing", "frame") if e[2] == 1],
                  "the window announced")
        self.assertEqual(self.frame.getRole(), self.pyatspi.ROLE_FRAME)
        roles = {"TButton": self.pyatspi.ROLE_PUSH_BUTTON, "TMemo": self.pyatspi.ROLE_TEXT}
        self.assertEqual(self.frame.childCount, len(self.controls))
        for index, control in enumerate(self.controls):  # in tab order
            child = self.frame.getChildAtIndex(index)
            self.assertEqual(child.getRole(), roles[control["class"]], control["name"])
            if control["caption"] is not None:
                self.assertEqual(child.name, control["caption"])
            self.assertEqual(child.parent, self.frame)
            self.assertEqual(child.getIndexInParent(), index)
        action = self.button.queryAction()
        self.assertEqual([action.getName(i) for i in range(action.nActions)], ["click"])
        states = self.memo.getState()
        for state in (self.pyatspi.STATE_EDITABLE, self.pyatspi.STATE_MULTI_LINE, self.pyatspi.STATE_FOCUSABLE):
            self.assertTrue(states.contains(state), state)
        self.assertEqual(self.text_lines(), ["Memo1"])
        frame_box = self.frame.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        button_box = self.button.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        self.assertTrue(frame_box.x <= button_box.x < frame_box.x + frame_box.width)
        self.assertTrue(frame_box.y <= button_box.y < frame_box.y + frame_box.height)
        # Each control is found again under its own middle, as a reader following the mouse asks.
        for child in (self.button, self.memo):
            box = child.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
            found = self.frame.queryComponent().getAccessibleAtPoint(box.x + box.width // 2,
                                                                     box.y + box.height // 2,
                                                                     self.pyatspi.DESKTOP_COORDS)
            self.assertEqual(found, child)
        # Where the memo's characters are drawn, for a magnifier that follows the caret.
        memo_box = self.memo.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        text = self.memo.queryText()
        first = text.getCharacterExtents(0, self.pyatspi.DESKTOP_COORDS)  # x, y, width, height
        second = text.getCharacterExtents(1, self.pyatspi.DESKTOP_COORDS)
        for x, y, width, height in (first, second):
            self.assertGreater(width, 0)
            self.assertGreater(height, 0)
            self.assertTrue(memo_box.x <= x and x + width <= memo_box.x + memo_box.width, (x, width))
            self.assertTrue(memo_box.y <= y and y + height <= memo_box.y + memo_box.height, (y, height))
        self.assertEqual(second[1], first[1])  # the same line, the next character: widths are rounded
        self.assertLessEqual(abs(second[0] - (first[0] + first[2])), 1)

    def test_click_action_appends_this_processors_lines_and_says_so(self):
        lines = self.click()
        self.assertEqual(lines, ["Memo1"] + self.lines)
        self.wait(lambda: len(self.heard_of("object:text-changed:insert", "text")) >= 8, "eight insert events")
        inserts = self.heard_of("object:text-changed:insert", "text")
        self.assertEqual(len(inserts), 8)
        # Each says where it went and what it was: together they are the click's text.
        offset = len("Memo1")
        for (_, _, start, length, inserted), line in zip(inserts, self.lines):
            self.assertEqual((start, length, inserted), (offset, len(line) + 1, "\n" + line))
            offset += length
        # Stepping from line to line, forward and back, as a reader's line keys do.
        text, line_start = self.memo.queryText(), self.pyatspi.TEXT_BOUNDARY_LINE_START
        starts = [0]
        for line in lines[:-1]:
            starts.append(starts[-1] + len(line) + 1)
        for i in range(len(lines) - 1):
            after = text.getTextAfterOffset(starts[i], line_start)
            self.assertEqual((after[0].rstrip("\n"), after[1]), (lines[i + 1], starts[i + 1]))
            before = text.getTextBeforeOffset(starts[i + 1], line_start)
            self.assertEqual((before[0], before[1]), (lines[i] + "\n", starts[i]))
        self.assertEqual(text.getTextAfterOffset(starts[-1], line_start)[0], "")
        self.assertEqual(text.getTextBeforeOffset(0, line_start)[0], "")
        # A second click runs the same path: eight more, the first ones kept.
        self.assertEqual(self.click(), ["Memo1"] + self.lines * 2)

    def test_text_typed_through_the_bus_is_the_users_and_is_kept(self):
        editable = self.memo.queryEditableText()
        self.assertTrue(editable.insertText(5, " and a reader's words", len(" and a reader's words")))
        self.wait(lambda: self.heard_of("object:text-changed:insert", "text"), "the insert event")
        self.assertEqual(self.heard_of("object:text-changed:insert", "text")[0][2:],
                         (5, len(" and a reader's words"), " and a reader's words"))
        lines = self.click()
        self.assertEqual(lines, ["Memo1 and a reader's words"] + self.lines)
        self.assertTrue(editable.deleteText(0, 6))
        self.wait(lambda: self.heard_of("object:text-changed:delete", "text"), "the delete event")
        self.assertEqual(self.heard_of("object:text-changed:delete", "text")[0][2:], (0, 6, "Memo1 "))
        self.assertEqual(self.text_lines(), ["and a reader's words"] + self.lines)
        # Characters beyond ASCII count as characters, not bytes.
        self.assertTrue(editable.insertText(0, "Grüße ", len("Grüße ".encode())))  # the bus counts its bytes
        self.wait(lambda: self.text().startswith("Grüße and"), "the words with umlauts")
        self.assertEqual(self.memo.queryText().characterCount, len(self.text()))
        self.assertEqual(self.text_lines()[0], "Grüße and a reader's words")

    def test_the_clipboard_through_the_bus_as_through_the_keys(self):
        editable = self.memo.queryEditableText()
        self.assertTrue(editable.copyText(0, 4))
        self.assertEqual(self.text(), "Memo1")  # copying changes nothing
        self.assertTrue(editable.pasteText(5))
        self.wait(lambda: self.text() == "Memo1Memo", "the copy pasted")
        self.assertTrue(editable.cutText(0, 5))
        self.wait(lambda: self.text() == "Memo", "the cut")
        self.assertTrue(editable.pasteText(4))
        self.wait(lambda: self.text() == "MemoMemo1", "the cut pasted")
        # What another program holds comes in by the program's own transfer.
        copy, paste = CLIPBOARD_TOOLS
        on_x = copy[0] == "xclip"
        program_owner = x_selection_owner("CLIPBOARD") if on_x else None
        subprocess.run(copy, input="from elsewhere ", text=True, check=True)
        # The tool holds the clipboard from a process of its own, which tells
        # the server only some time after the one started here has ended:
        # the server has to know it as the owner before the program pastes.
        if on_x:
            self.wait(lambda: x_selection_owner("CLIPBOARD") not in (0, program_owner),
                      "the X server knowing another program as the clipboard's owner")
        self.wait(lambda: subprocess.run(paste, capture_output=True, text=True, timeout=10).stdout == "from elsewhere ",
                  "another program holding the clipboard")
        if not on_x:
            # A Wayland compositor offers the clipboard only to the window the
            # keyboard is in: a user's keyboard is, a compositor without one
            # is lent one for a key that types nothing.
            subprocess.run(["wtype", "-k", "Shift_L"], check=True)
        self.assertTrue(editable.pasteText(0))
        self.wait(lambda: self.text() == "from elsewhere MemoMemo1", "the other program's text")
        self.assertEqual(self.click(), ["from elsewhere MemoMemo1"] + self.lines)

    def test_a_paste_for_a_reader_reaches_an_owner_that_checks_the_time(self):
        # A paste asked for through the bus comes with no X event of its own:
        # the program asks for the clipboard as the X server has it now, so
        # an owner that took it after the program's last event, and refuses
        # requests for times before that as careful owners do, serves it.
        self.press("Shift_L")  # the program's last event, before the owner takes the clipboard
        with tempfile.NamedTemporaryFile("w", suffix=".txt") as text:
            text.write("from a careful owner ")
            text.flush()
            owner = subprocess.Popen([SLOW_SELECTION_OWNER, "--strict", "4096", "0", text.name],
                                     stdout=subprocess.PIPE, text=True)
            self.addCleanup(lambda: owner.poll() is None and owner.kill())
            self.assertEqual(owner.stdout.readline().strip(), "owner")
            self.assertTrue(self.memo.queryEditableText().pasteText(0))
            self.wait(lambda: self.text() == "from a careful owner Memo1", "the careful owner's text")
            self.assertEqual(owner.communicate(timeout=15)[0].splitlines(), ["piece 1", "done"])  # nothing refused
        self.assertEqual(self.click(), ["from a careful owner Memo1"] + self.lines)

    def test_the_users_keys_move_the_caret_and_change_the_text(self):
        text = self.memo.queryText()
        self.assertTrue(self.memo.queryComponent().grabFocus())
        self.wait(lambda: self.memo.getState().contains(self.pyatspi.STATE_FOCUSED), "the memo focused")
        self.assertTrue(text.setCaretOffset(5))
        self.wait(lambda: [e for e in self.heard_of("object:text-caret-moved", "text") if e[2] == 5], "caret at 5")
        self.press("x", "y", "BackSpace")
        self.wait(lambda: self.heard_of("object:text-changed:delete", "text"), "the delete event")
        self.assertEqual(self.text(), "Memo1x")
        self.assertEqual(text.caretOffset, 6)
        inserts = [e[4] for e in self.heard_of("object:text-changed:insert", "text")]
        deletes = [e[2:] for e in self.heard_of("object:text-changed:delete", "text")]
        self.assertEqual(inserts, ["x", "y"])
        self.assertEqual(deletes, [(6, 1, "y")])
        self.wait(lambda: [e for e in self.heard_of("object:text-caret-moved", "text") if e[2] == 6], "caret at 6")
        carets = [e[2] for e in self.heard_of("object:text-caret-moved", "text")]
        self.assertEqual(carets, [5, 6, 7, 6])
        self.assertEqual(self.click(), ["Memo1x"] + self.lines)

    def test_a_reader_sees_each_key_first_and_keeps_the_ones_it_takes(self):
        """As a screen reader's command keys: a listener of the bus's keyboard
        hears each press and release before the memo, and one it keeps does
        nothing in the program."""
        self.assertTrue(self.memo.queryComponent().grabFocus())
        self.wait(lambda: self.memo.getState().contains(self.pyatspi.STATE_FOCUSED), "the memo focused")
        self.assertTrue(self.memo.queryText().setCaretOffset(5))
        keys = []

        def listener(event):
            keys.append((event.type, event.id, event.hw_code, event.modifiers, event.event_string))
            return event.event_string in ("x", "X")  # kept, as a reader keeps its own keys

        masks = [0, 1]  # no modifier, and Shift
        self.pyatspi.Registry.registerKeystrokeListener(listener, mask=masks)
        self.addCleanup(self.pyatspi.Registry.deregisterKeystrokeListener, listener, mask=masks)
        self.press("x", "shift+x", "y")
        # The memo's "y" is the sentinel: the keys before it were handled once it is there.
        self.wait(lambda: self.text() == "Memo1y" and len([k for k in keys if k[4] == "y"]) == 2, "the y typed")
        pressed, released = self.pyatspi.KEY_PRESSED_EVENT, self.pyatspi.KEY_RELEASED_EVENT
        typed = [(kind, keysym, modifiers & 1, text) for kind, keysym, _, modifiers, text in keys
                 if text != "Shift_L"]
        self.assertEqual(typed, [(pressed, ord("x"), 0, "x"), (released, ord("x"), 0, "x"),
                                 (pressed, ord("X"), 1, "X"), (released, ord("X"), 1, "X"),
                                 (pressed, ord("y"), 0, "y"), (released, ord("y"), 0, "y")])
        # Each key is the keyboard's own code, the same for both of x's presses, as readers match them.
        codes = {text: code for _, _, code, _, text in keys}
        self.assertGreater(codes["x"], 8)
        self.assertEqual(codes["x"], codes["X"])
        self.assertNotEqual(codes["x"], codes["y"])
        self.assertEqual(self.memo.queryText().caretOffset, 6)

    def test_the_text_in_one_run_drawn_alike_and_each_character_under_its_point(self):
        # A second line, short enough that the whole text stays in view.
        self.assertTrue(self.memo.queryEditableText().insertText(5, "\nabc", 4))
        text = self.memo.queryText()
        self.wait(lambda: text.characterCount == 9, "the second line")
        count = text.characterCount
        # One run over the whole text, wherever it is asked for: a reader reads its line from it.
        defaults = dict(text.getDefaultAttributeSet())
        for offset in (0, 7, count - 1):
            attributes, start, end = text.getAttributeRun(offset, True)
            self.assertEqual((start, end), (0, count), offset)
        self.assertTrue(defaults["family-name"])
        self.assertGreater(float(defaults["size"]), 0)
        for colour in ("fg-color", "bg-color"):
            channels = [int(c) for c in defaults[colour].split(",")]
            self.assertEqual(len(channels), 3, defaults[colour])
            self.assertTrue(all(0 <= c <= 65535 for c in channels), defaults[colour])
        self.assertNotEqual(defaults["fg-color"], defaults["bg-color"])
        # The character whose middle is under a point, on the screen and in the window; none outside.
        frame = self.frame.queryComponent().getExtents(self.pyatspi.WINDOW_COORDS)
        for offset in (0, 1, 4, 6, 8):
            x, y, width, height = text.getCharacterExtents(offset, self.pyatspi.DESKTOP_COORDS)
            middle = (x + width // 2, y + height // 2)
            self.assertEqual(text.getOffsetAtPoint(*middle, self.pyatspi.DESKTOP_COORDS), offset)
            wx, wy, _, _ = text.getCharacterExtents(offset, self.pyatspi.WINDOW_COORDS)
            self.assertEqual(text.getOffsetAtPoint(wx + width // 2, wy + height // 2,
                                                   self.pyatspi.WINDOW_COORDS), offset, frame)
        memo = self.memo.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        self.assertEqual(text.getOffsetAtPoint(memo.x - 5, memo.y - 5, self.pyatspi.DESKTOP_COORDS), -1)

    def test_focus_moves_in_tab_order(self):
        first, second = self.frame.getChildAtIndex(0), self.frame.getChildAtIndex(1)
        # Shown, the window gives the focus to the first control in tab order.
        self.wait(lambda: first.getState().contains(self.pyatspi.STATE_FOCUSED), "the first control focused")
        self.events.clear()
        roles = [first.getRoleName(), second.getRoleName()]
        for step in range(4):  # there and back, twice
            self.press("Tab")
            gaining, losing = roles[(step + 1) % 2], roles[step % 2]
            self.wait(lambda: [e for e in self.heard_of("object:state-changed:focused", gaining) if e[2] == 1],
                      f"focus on the {gaining}")
            # The driver's focusing of the window may come first, on a bare screen.
            focus = [(e[1], e[2]) for e in self.heard_of("object:state-changed:focused")]
            self.assertEqual(focus[-2:], [(losing, 0), (gaining, 1)])
            self.events.clear()
        # Space on the focused button clicks it as the action does.
        self.press("space")
        self.wait(lambda: len(self.text_lines()) == 9, "the click's lines")
        self.assertEqual(self.text_lines(), ["Memo1"] + self.lines)



class ContextMenu(ProgramWindow):
    """The memo's context menu as a reader finds it while it is open: a window
    holding a popup menu of named entries, greyed where they would do nothing."""

    def find_menu_window(self):
        for child in self.app:
            if child is not None and child.getRole() == self.pyatspi.ROLE_WINDOW:
                return child
        return None

    def open_menu(self):
        """Opens the menu from the keyboard, as a reader's user does, and waits until it shows."""
        self.press("Menu")
        window = self.wait(self.find_menu_window, "the menu's window")
        self.wait(lambda: window.getState().contains(self.pyatspi.STATE_SHOWING), "the menu's window showing")
        self.assertEqual(window.childCount, 1)
        menu = window.getChildAtIndex(0)
        self.assertEqual(menu.getRole(), self.pyatspi.ROLE_POPUP_MENU)
        return window, menu

    def entries(self, menu):
        enabled, sensitive = self.pyatspi.STATE_ENABLED, self.pyatspi.STATE_SENSITIVE
        found = []
        for entry in menu:
            states = entry.getState()
            self.assertEqual(states.contains(enabled), states.contains(sensitive), entry.name)
            found.append((entry.getRoleName(), entry.name, states.contains(enabled)))
        return found

    def focus_memo_with_another_program_holding_the_clipboard(self):
        copy, paste = CLIPBOARD_TOOLS
        subprocess.run(copy, input="held elsewhere", text=True, check=True)
        self.wait(lambda: subprocess.run(paste, capture_output=True, text=True, timeout=10).stdout == "held elsewhere",
                  "another program holding the clipboard")
        self.assertTrue(self.memo.queryComponent().grabFocus())
        self.wait(lambda: self.memo.getState().contains(self.pyatspi.STATE_FOCUSED), "the memo focused")

    def test_a_popup_menu_of_named_entries_greyed_where_they_do_nothing_and_escape_closes_it(self):
        self.focus_memo_with_another_program_holding_the_clipboard()
        self.events.clear()
        window, menu = self.open_menu()
        # Nothing selected, nothing typed: only Paste and Select All would do something.
        self.assertEqual(self.entries(menu), [
            ("menu item", "Undo", False), ("separator", "", True),
            ("menu item", "Cut", False), ("menu item", "Copy", False), ("menu item", "Paste", True),
            ("menu item", "Delete", False), ("separator", "", True),
            ("menu item", "Select All", True)])
        self.assertEqual(menu.parent, window)
        self.assertEqual(window.parent, self.app)
        # The reader is told the keyboard went to the menu.
        self.wait(lambda: [e for e in self.heard_of("object:state-changed:focused", "popup menu") if e[2] == 1],
                  "the menu focused")
        # The menu opens below the caret, inside the screen, its entries one below another in it.
        box = menu.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        caret = self.memo.queryText().getCharacterExtents(self.memo.queryText().caretOffset,
                                                          self.pyatspi.DESKTOP_COORDS)
        self.assertGreater(box.width, 0)
        self.assertGreaterEqual(box.y, caret[1] + caret[3] - 1)
        tops = []
        bottom = box.y
        for entry in menu:
            part = entry.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
            self.assertTrue(box.y <= part.y and part.y + part.height <= box.y + box.height, entry.name)
            # Where each is drawn: entries and separators one after another, none over the next.
            self.assertGreaterEqual(part.y, bottom, entry.name)
            bottom = part.y + part.height
            tops.append(part.y)
        self.assertEqual(tops, sorted(tops))
        self.press("Escape")
        self.wait(lambda: self.find_menu_window() is None, "the menu gone")
        self.wait(lambda: [e for e in self.heard_of("object:state-changed:focused", "text") if e[2] == 1],
                  "the focus back on the memo")
        self.assertEqual(self.text(), "Memo1")

    def reached(self, menu, name):
        """Waits until the reader is told that `name` is the entry reached, and
        checks that the menu's state says the same."""
        self.wait(lambda: [e for e in self.heard_of("object:state-changed:focused", "menu item")
                           if e[2] == 1 and e.name == name], f"the focus on {name}")
        self.wait(lambda: [e for e in self.heard_of("object:state-changed:selected", "menu item")
                           if e[2] == 1 and e.name == name], f"{name} selected")
        self.assertTrue(self.heard_of("object:selection-changed", "popup menu"))
        descendants = [e[4] for e in self.heard_of("object:active-descendant-changed", "popup menu")]
        self.assertTrue(descendants and descendants[-1].name == name, descendants)
        selection = menu.querySelection()
        self.assertEqual(selection.nSelectedChildren, 1)
        self.assertEqual(selection.getSelectedChild(0).name, name)
        states = {entry.name: entry.getState() for entry in menu if entry.getRole() == self.pyatspi.ROLE_MENU_ITEM}
        self.assertEqual([n for n, s in states.items() if s.contains(self.pyatspi.STATE_SELECTED)], [name])
        self.assertEqual([n for n, s in states.items() if s.contains(self.pyatspi.STATE_FOCUSED)], [name])
        self.assertFalse(menu.getState().contains(self.pyatspi.STATE_FOCUSED))
        self.events.clear()

    def test_the_entry_the_arrows_or_the_pointer_reach_is_told_focused_and_selected(self):
        self.focus_memo_with_another_program_holding_the_clipboard()
        window, menu = self.open_menu()
        self.wait(lambda: [e for e in self.heard_of("object:state-changed:focused", "popup menu") if e[2] == 1],
                  "the menu focused")
        self.assertEqual(menu.querySelection().nSelectedChildren, 0)
        self.events.clear()
        # The arrows pass over the greyed entries: Paste and Select All are the two that wake.
        for keys, name in ((["Down"], "Paste"), (["Down"], "Select All"), (["Up"], "Paste")):
            self.press(*keys)
            self.reached(menu, name)
        # The pointer reaches an entry as the arrows do; on a greyed one the
        # toolkit highlights nothing, and the focus stays where it was.
        def point_at(name):
            entry = next(entry for entry in menu if entry.name == name)
            box = entry.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
            subprocess.run([XDRIVE, "pointer", str(box.x + box.width // 2), str(box.y + box.height // 2)],
                           check=True)
        for name in ("Select All", "Paste"):
            point_at(name)
            self.reached(menu, name)
        point_at("Cut")
        self.wait(lambda: [e for e in self.heard_of("object:state-changed:selected", "menu item")
                           if e[2] == 0 and e.name == "Paste"], "Paste left")
        self.assertEqual(menu.querySelection().nSelectedChildren, 0)
        self.assertEqual(self.heard_of("object:state-changed:focused"), [])
        self.press("Escape")
        self.wait(lambda: self.find_menu_window() is None, "the menu gone")
        self.wait(lambda: [e for e in self.heard_of("object:state-changed:focused", "text") if e[2] == 1],
                  "the focus back on the memo")
        self.assertEqual(self.text(), "Memo1")

    def test_with_a_selection_its_entries_wake_and_copy_copies(self):
        self.focus_memo_with_another_program_holding_the_clipboard()
        self.assertTrue(self.memo.queryText().setSelection(0, 0, 4))
        self.wait(lambda: self.memo.queryText().getNSelections() == 1, "the selection")
        self.press("x", "Left")  # something to undo: "x" over the selection, kept
        self.wait(lambda: self.text() == "x1", "the typing")
        # The Left press comes after the text it follows: a selection made
        # before the program has taken it would be undone by it.
        self.wait(lambda: self.memo.queryText().caretOffset == 0, "the caret at the start")
        self.assertTrue(self.memo.queryText().setSelection(0, 0, 1))
        self.wait(lambda: self.memo.queryText().getNSelections() == 1, "the selection")
        window, menu = self.open_menu()
        self.assertEqual([entry[2] for entry in self.entries(menu)], [True, True, True, True, True, True, True, True])
        self.press("c")  # Copy, by its underlined letter
        self.wait(lambda: self.find_menu_window() is None, "the menu gone")
        copy, paste = CLIPBOARD_TOOLS
        self.wait(lambda: subprocess.run(paste, capture_output=True, text=True, timeout=10).stdout == "x",
                  "the selection copied")
        self.assertEqual(self.text(), "x1")


class ErrorBox(Client):
    """A box that says why the program cannot go on is read, and closed, by the reader."""

    def test_the_box_is_an_alert_that_says_why_and_its_button_closes_it(self):
        self.start(BROKEN_FORM_PROGRAM)
        title = os.path.basename(BROKEN_FORM_PROGRAM)
        alert = self.wait(lambda: next((c for c in self.app if c and c.getRole() == self.pyatspi.ROLE_ALERT), None),
                          "the box")
        self.wait(lambda: alert.getState().contains(self.pyatspi.STATE_SHOWING), "the box showing")
        self.assertEqual(alert.name, title)
        self.assertTrue(alert.getState().contains(self.pyatspi.STATE_MODAL))
        children = [(c.getRole(), c.name) for c in alert]
        self.assertEqual(children, [(self.pyatspi.ROLE_LABEL, BROKEN_FORM_MESSAGE),
                                    (self.pyatspi.ROLE_PUSH_BUTTON, "OK")])
        self.wait(lambda: [e for e in self.heard_of("object:state-changed:showing", "alert") if e[2] == 1],
                  "the box announced")
        ok = alert.getChildAtIndex(1)
        self.wait(lambda: ok.getState().contains(self.pyatspi.STATE_FOCUSED), "the focus on OK")
        self.assertTrue(ok.queryAction().doAction(0))
        out, err = self.process.communicate(timeout=15)
        self.assertEqual((out + err, self.process.returncode), ("", 0))



class Desktop(ProgramWindow):
    """The window as the window manager minimises and restores it."""

    def test_moved_and_resized_it_says_where_it_is_now(self):
        title = self.form["caption"]
        self.wait(lambda: self.heard_of("window:create", "frame"), "the window created")
        before = self.frame.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        to = (before.x + 37, before.y + 23, before.width + 40, before.height + 30)
        subprocess.run([XDRIVE, "move", title, *map(str, to)], check=True)
        self.wait(lambda: [e for e in self.heard_of("object:bounds-changed", "frame")
                           if (e[4].x, e[4].y, e[4].width, e[4].height) == to], f"the frame's bounds announced as {to}", seconds=15)
        after = self.frame.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        self.assertEqual((after.x, after.y, after.width, after.height), to)

    def test_minimised_and_restored_it_says_so_and_is_announced_once(self):
        title = self.form["caption"]
        self.wait(lambda: self.heard_of("window:create", "frame"), "the window created")
        iconified = self.pyatspi.STATE_ICONIFIED
        window = subprocess.run([XDRIVE, "iconify", title], check=True, capture_output=True,
                                text=True).stdout.strip()
        self.wait(lambda: self.heard_of("window:minimize", "frame"), "the window minimised")
        self.assertTrue(self.frame.getState().contains(iconified))
        self.assertFalse(self.frame.getState().contains(self.pyatspi.STATE_SHOWING))
        subprocess.run([XDRIVE, "restore", window], check=True)
        self.wait(lambda: self.heard_of("window:restore", "frame"), "the window restored")
        self.assertFalse(self.frame.getState().contains(iconified))
        self.assertTrue(self.frame.getState().contains(self.pyatspi.STATE_SHOWING))
        # Back on the screen it is the same window: not created, nor added to the program, again.
        self.assertEqual(len(self.heard_of("window:create", "frame")), 1)
        self.assertEqual(len([e for e in self.heard_of("object:children-changed:add", "application")]), 1)
        self.assertEqual(self.app.childCount, 1)
        # and it still works: the reader's click gives its lines.
        self.assertEqual(self.click(), ["Memo1"] + self.lines)


if __name__ == "__main__":
    unittest.main(verbosity=2, warnings=False)  # keeps the filters above
