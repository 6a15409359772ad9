#!/usr/bin/python3
"""The screen reader itself beside the program: Orca, with a speech server
that only writes down what it would say (cpuidview_speech_log.py), follows
the same steps through the program's window and through a GTK 3 window of
the same shape (gtk_reference.py), and what it says of each is compared and
printed side by side.

    orca_test.py PROGRAM CPUID_READING XDRIVE [unittest arguments]

Runs on an X screen with a window manager and an accessibility bus of its
own (with-xvfb.sh --wm openbox, with-a11y-bus.sh). Each window gets an Orca
of its own, with settings and a home of its own.
Does not: check Orca's braille, or what it says in a Wayland session."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import warnings
sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import shared_checks  # noqa: E402  (what the Python suites share)

warnings.simplefilter("ignore", DeprecationWarning)
warnings.simplefilter("ignore", ImportWarning)

PROGRAM, CPUID_READING, XDRIVE = sys.argv[1:4]
del sys.argv[1:4]
HERE = os.path.dirname(os.path.abspath(__file__))
REFERENCE = os.path.join(HERE, "gtk_reference.py")
CPU = shared_checks.reading_processor()
TITLE = "Form1"
STEP_SECONDS = 15
# How this Orca names a GTK context menu ("menu") and a toolkit's pop-up menu.
MENU_ROLES = ("menu", "popup menu")
# The steps in the memo's menu, where the two windows' menus differ: GTK's
# has other entries, opens with its first entry reached, and is a "menu".
MENU_STEPS = ("Shift+F10 (the menu)", "Down", "Down again", "Escape (the menu closed)",
              "where am I (back in the memo)")




def spoken(utterance):
    """An utterance as a listener takes it: without the line break Orca hands
    its voice, the full stop it ends a sentence with, or spaces about it."""
    text = utterance.replace("\\n", "\n").strip()
    return text[:-1] if text.endswith(".") else text


def says_line(utterance, line):
    """Orca says a line of one character repeated as the count and the character."""
    text = spoken(utterance)
    if text == line:
        return True
    return len(set(line)) == 1 and text == f"{len(line)} {line[0]} characters"


class Unsaid(AssertionError):
    """Orca did not say what a step wanted: what it did say, and why that is not it."""

    def __init__(self, heard, message):
        super().__init__(message)
        self.heard = heard


class Orca:
    """One Orca with settings of its own, its speech written to a file."""

    def __init__(self, home):
        self.home = home
        prefs = os.path.join(home, "orca-prefs")
        os.makedirs(prefs)
        shutil.copy(os.path.join(HERE, "user-settings.conf"), prefs)
        self.speech = os.path.join(home, "speech.log")
        self.debug = os.path.join(home, "orca-debug.log")
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
                   XDG_DATA_HOME=os.path.join(home, "data"), XDG_CACHE_HOME=os.path.join(home, "cache"),
                   CPUIDVIEW_SPEECH_LOG=self.speech,
                   # Nothing written beside the speech server's source.
                   PYTHONDONTWRITEBYTECODE="1",
                   PYTHONPATH=HERE + os.pathsep + os.environ.get("PYTHONPATH", ""))
        open(self.speech, "w").close()
        self.output = open(os.path.join(home, "orca.out"), "w")
        # Orca refuses to start while a process of the same user named
        # "orca" runs anywhere on the machine (another test's, in another
        # root), which it asks pgrep about; its --replace would kill that
        # one. This one's pgrep knows of no other, and, run by the
        # interpreter, it goes by the interpreter's name: neither sees the
        # other.
        tools = os.path.join(home, "bin")
        os.makedirs(tools)
        with open(os.path.join(tools, "pgrep"), "w") as pgrep:
            pgrep.write("#!/bin/sh\nexit 1\n")
        os.chmod(os.path.join(tools, "pgrep"), 0o755)
        env["PATH"] = tools + os.pathsep + env.get("PATH", os.defpath)
        orca = shutil.which("orca") or "/usr/bin/orca"
        self.process = subprocess.Popen([sys.executable, orca, "-u", prefs, "--debug-file", self.debug], env=env,
                                        stdout=self.output, stderr=subprocess.STDOUT)
        self.read = 0

    def lines(self):
        with open(self.speech, encoding="utf-8") as log:
            return [tuple(line.rstrip("\n").split("\t", 1)) for line in log]

    def wait_for(self, found, what, seconds=STEP_SECONDS):
        """The utterances since the last wait, once `found` accepts them."""
        deadline = time.monotonic() + seconds
        while True:
            heard = self.lines()[self.read:]
            if found(heard):
                self.read += len(heard)
                return heard
            if self.process.poll() is not None or time.monotonic() > deadline:
                self.read += len(heard)
                raise Unsaid(heard, f"Orca did not say {what} within {seconds} s; it said {heard}"
                                    f" (Orca {'ended' if self.process.poll() is not None else 'runs'})")
            time.sleep(0.05)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.output.close()


class Reader:
    """The window's memo and menu as another client of the bus reads them:
    to see that Orca's keys left the text as it was, and which menu entry
    the arrows have reached."""

    def __init__(self, pid):
        import pyatspi
        self.pyatspi = pyatspi
        self.pid = pid

    def memo_text(self):
        for app in self.pyatspi.Registry.getDesktop(0):
            try:
                if app is None or app.get_process_id() != self.pid:
                    continue
                found = self.pyatspi.findDescendant(app, lambda o: o.getRole() == self.pyatspi.ROLE_TEXT)
                if found is not None:
                    return found.queryText().getText(0, -1)
            except Exception:
                pass
        return None

    def reached_entry(self):
        """The name of the entry selected in the open menu (GTK's menu or the
        program's pop-up menu), or None."""
        menus = (self.pyatspi.ROLE_MENU, self.pyatspi.ROLE_POPUP_MENU)
        for app in self.pyatspi.Registry.getDesktop(0):
            try:
                if app is None or app.get_process_id() != self.pid:
                    continue
                menu = self.pyatspi.findDescendant(
                    app, lambda o: o.getRole() in menus and o.getState().contains(self.pyatspi.STATE_SHOWING))
                if menu is None:
                    return None
                selection = menu.querySelection()
                return selection.getSelectedChild(0).name if selection.nSelectedChildren else None
            except Exception:
                pass
        return None


def key(*keys):
    subprocess.run([XDRIVE, "key", TITLE, *keys], check=True)


def spoke(*wanted):
    """Each of `wanted` (a test of one utterance) said, in that order."""
    def found(heard):
        at = 0
        for test in wanted:
            while at < len(heard) and not test(heard[at]):
                at += 1
            if at == len(heard):
                return False
            at += 1
        return True
    return found


def said(text):
    return lambda utterance: spoken(utterance) == text


def named(name, *roles):
    """The name, then the role as this Orca calls it (a "push button" became a "button")."""
    return lambda utterance: spoken(utterance) in [f"{name} {role}" for role in roles]


def line(text):
    return lambda utterance: says_line(utterance, text)


class Session:
    """The steps, run with one Orca through one window: what Orca said at
    each, and the memo's text before and after its command keys."""

    def __init__(self, command, lines):
        self.command = command
        self.lines = lines
        self.steps = []
        self.unsaid = {}  # step: why what Orca said there is not what it should
        self.reached = []  # the menu entries the arrows reached, as the bus has them

    def run(self):
        home = tempfile.mkdtemp(prefix="orca-test-")
        orca = Orca(home)
        window = None
        try:
            orca.wait_for(lambda heard: spoke(said("Screen reader on"))([text for _, text in heard]),
                          "that it is on")
            window = subprocess.Popen(self.command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            reader = Reader(window.pid)
            memo = ["Memo1"] + self.lines
            self.expected_memo = "\n".join(memo)
            last = memo[-1]
            self.step(orca, "window appears", None, named("Form1", "frame"),
                      named("Button1", "push button", "button"))
            key("space")
            deadline = time.monotonic() + STEP_SECONDS
            while reader.memo_text() != self.expected_memo:
                if time.monotonic() > deadline:
                    raise AssertionError(f"the click's lines never came: {reader.memo_text()!r}")
                time.sleep(0.05)
            self.step(orca, "Space (the click)", None, lambda u: u == "space", kinds=("key",))
            self.step(orca, "Tab to the memo", ["Tab"], said("text"), line("Memo1"))
            self.command_step(orca, reader, "where am I (KP_Enter)", ["KP_Enter"], said("text"), line("Memo1"))
            self.step(orca, "Ctrl+End", ["ctrl+End"], line(last))
            self.step(orca, "Left (a character)", ["Left"], said(last[-1]), kinds=("speak", "char"))
            self.step(orca, "Up (a line)", ["Up"], line(memo[-2]))
            self.step(orca, "Ctrl+Left (a word)", ["ctrl+Left"], line(memo[-2]))
            self.step(orca, "Ctrl+Home", ["ctrl+Home"], line("Memo1"))
            self.command_step(orca, reader, "say all (KP_Add)", ["KP_Add"], *[line(text) for text in memo],
                              kinds=("sayall",))
            # Escape does nothing here: Shift after it, which Orca echoes, shows Escape was handled.
            self.step(orca, "Escape", ["Escape", "Shift_L"],
                      lambda u: u == "Shift_L", kinds=("key",))
            self.memo_after = reader.memo_text()
            # The memo's menu, from the keyboard, with a selection so that
            # Cut and Copy wake in both windows: each entry that Down reaches
            # is said, as the bus says it is the one reached.
            self.step(orca, "Shift+End (a selection)", ["shift+End"], said("selected"))
            self.step(orca, "Shift+F10 (the menu)", ["shift+F10"], lambda u: spoken(u) in MENU_ROLES)
            for step in ("Down", "Down again"):
                self.step(orca, step, ["Down"], self.says_entry_reached(reader))
            # Orca says the window as the menu closes, and (Orca 43) the memo
            # after it; where am I then shows it is back in the memo.
            self.step(orca, "Escape (the menu closed)", ["Escape"], named("Form1", "frame"))
            self.command_step(orca, reader, "where am I (back in the memo)", ["KP_Enter"], said("text"))
        finally:
            if window is not None:
                if window.poll() is None:
                    subprocess.run([XDRIVE, "close", TITLE], check=False)
                    try:
                        window.wait(timeout=10)
                    except subprocess.TimeoutExpired:
                        window.kill()
                        window.wait()
            orca.stop()
            self.speech_output = []
            if os.path.exists(orca.debug):
                with open(orca.debug, encoding="utf-8", errors="replace") as debug:
                    # Each line's utterance, without the voice it is given in.
                    self.speech_output = [line.split("SPEECH OUTPUT:", 1)[1].strip().split("' {", 1)[0] + "'"
                                          for line in debug if "SPEECH OUTPUT:" in line]
            shutil.rmtree(home, ignore_errors=True)

    def says_entry_reached(self, reader):
        """A test of an utterance: the name of the menu entry that the bus says
        the arrows have just reached (one not reached before)."""
        def test(utterance):
            entry = reader.reached_entry()
            if entry is None or entry in self.reached or spoken(utterance) != entry:
                return False
            self.reached.append(entry)
            return True
        return test

    def command_step(self, orca, reader, name, keys, *wanted, **options):
        """A step by one of Orca's own keys, which Orca consumes: a window
        whose text changed got the key as typing. The bus lets a key through
        when Orca has not answered for it within 3 s, and then the next ones
        too, for a while: in the reference that is a stumble (what follows is
        no reference any more), in the program a fault, as it is to its user."""
        self.step(orca, name, keys, *wanted, **options)
        after = reader.memo_text()
        if after != self.expected_memo:
            self.unsaid.setdefault(name, f"Orca's key reached the window as typing: its text became {after!r}")

    def step(self, orca, name, keys, *wanted, kinds=("speak", "sayall"), seconds=STEP_SECONDS):
        if keys:
            key(*keys)
        def found(heard):
            return spoke(*wanted)([text for kind, text in heard if kind in kinds])
        try:
            self.steps.append((name, orca.wait_for(found, f"at '{name}' {len(wanted)} things", seconds)))
        except Unsaid as unsaid:
            # The steps go on: the whole of both sessions is shown side by side.
            self.steps.append((name, unsaid.heard))
            self.unsaid[name] = str(unsaid)


def side_by_side(left, right, width=58):
    print(f"\n{'cpuidview':<{width}} | GTK 3 reference")
    for (name, ours), (_, theirs) in zip(left.steps, right.steps):
        print(f"--- {name} " + "-" * (2 * width - len(name) - 3))
        ours = [f"{kind}: {text}" for kind, text in ours]
        theirs = [f"{kind}: {text}" for kind, text in theirs]
        for i in range(max(len(ours), len(theirs))):
            a = ours[i] if i < len(ours) else ""
            b = theirs[i] if i < len(theirs) else ""
            print(f"{a[:width]:<{width}} | {b[:width]}")
    print(f"\n{'Orca debug log, SPEECH OUTPUT: cpuidview':<{width}} | the reference")
    for i in range(max(len(left.speech_output), len(right.speech_output))):
        a = left.speech_output[i] if i < len(left.speech_output) else ""
        b = right.speech_output[i] if i < len(right.speech_output) else ""
        print(f"{a[:width]:<{width}} | {b[:width]}")
    sys.stdout.flush()


def utterances(session, step):
    """What Orca said (not the keys it echoed) at one step, as heard."""
    for name, heard in session.steps:
        if name == step:
            return [spoken(text) for kind, text in heard if kind != "key"]
    return None


class OrcaReads(unittest.TestCase):
    """Orca reads the program's window as it reads the GTK window, and its
    command keys never reach the program's memo."""

    @classmethod
    def setUpClass(cls):
        cls.lines = shared_checks.expected_lines(CPUID_READING, CPU)
        cls.ours = Session(["taskset", "-c", str(CPU), PROGRAM], cls.lines)
        cls.theirs = Session(["taskset", "-c", str(CPU), "/usr/bin/python3", REFERENCE, *cls.lines], cls.lines)
        failures = []
        for session in (cls.theirs, cls.ours):
            try:
                session.run()
            except AssertionError as failure:
                failures.append(f"{session.command[3]}: {failure}")
        side_by_side(cls.ours, cls.theirs)
        for session, who in ((cls.ours, "cpuidview"), (cls.theirs, "the GTK 3 reference")):
            for name, why in session.unsaid.items():
                print(f"{who}, at '{name}': {why}")
        sys.stdout.flush()
        cls.failures = failures

    def test_orca_says_the_window_the_button_and_every_line(self):
        self.assertEqual(self.failures, [])
        self.assertEqual(self.ours.unsaid, {})
        # The checks of each step are in its wait: here, what a listener hears of each.
        window, button = utterances(self.ours, "window appears")[-2:]
        self.assertTrue(named("Form1", "frame")(window), window)
        self.assertTrue(named("Button1", "push button", "button")(button), button)
        memo = ["Memo1"] + self.lines
        said_all = [text for kind, text in dict(self.ours.steps)["say all (KP_Add)"] if kind == "sayall"]
        self.assertEqual(len(said_all), len(memo), said_all)
        for utterance, expected in zip(said_all, memo):
            self.assertTrue(says_line(utterance, expected), (utterance, expected))

    def test_orca_says_what_it_says_of_the_gtk_window(self):
        """Step by step, as long as Orca reads the GTK window as it should:
        some Orcas stumble there themselves (the output shows where), and
        what follows that is no reference any more."""
        self.assertEqual(self.failures, [])
        for name, _ in self.theirs.steps:
            if name in self.theirs.unsaid:
                break
            if name in MENU_STEPS:
                continue  # compared in kind: test_orca_says_each_menu_entry_the_arrows_reach
            with self.subTest(step=name):
                self.assertEqual(utterances(self.ours, name), utterances(self.theirs, name))

    def test_orca_says_each_menu_entry_the_arrows_reach(self):
        """In the memo's menu Orca says what it says in GTK's: the menu as it
        opens, then at each Down the entry reached, which the bus says is the
        one reached: here Cut, then Copy (the arrows pass over Undo, greyed)."""
        self.assertEqual(self.failures, [])
        self.assertEqual({name: why for name, why in self.ours.unsaid.items() if name in MENU_STEPS}, {})
        self.assertEqual(self.ours.reached, ["Cut", "Copy"])
        self.assertIn("popup menu", utterances(self.ours, "Shift+F10 (the menu)"))
        for session in (self.ours, self.theirs):
            if any(name in session.unsaid for name in MENU_STEPS):
                continue  # the reference stumbled: the output shows where
            with self.subTest(window=session.command[3]):
                self.assertTrue(set(utterances(session, "Shift+F10 (the menu)")) & set(MENU_ROLES))
                for step, entry in zip(("Down", "Down again"), session.reached):
                    self.assertEqual(utterances(session, step)[-1], entry)
                # Closed, the menu is heard of no more: the window, then the memo.
                closing = utterances(session, "Escape (the menu closed)")
                back = utterances(session, "where am I (back in the memo)")
                self.assertTrue(named("Form1", "frame")(closing[0]), closing)
                self.assertIn("text", back)
                self.assertFalse(set(closing + back) & set(MENU_ROLES + tuple(session.reached)), closing + back)

    def test_orcas_command_keys_leave_the_text_as_it_was(self):
        self.assertEqual(self.failures, [])
        self.assertEqual(self.ours.memo_after, self.ours.expected_memo)
        if self.theirs.memo_after != self.theirs.expected_memo:
            print(f"Orca's keys changed the GTK window's text to {self.theirs.memo_after!r}")


if __name__ == "__main__":
    unittest.main(verbosity=2)
