#!/usr/bin/python3
"""Where the program finds the accessibility bus, in the sessions users have:
a client of the bus (pyatspi) looks for the program's window there, with
the program and a launcher of the bus started as each session starts them.

    bus_discovery_test.py PROGRAM FORM XDRIVE [unittest arguments]

On an X screen (with-xvfb.sh):
SessionBusOnly: the launcher started without DISPLAY, so that only the
    session bus knows the bus, as in a Wayland session or a launcher that
    started before the X server.
EnvironmentOnly: no session bus and nothing on the screen: only
    AT_SPI_BUS_ADDRESS names the bus.
LateScreenName: the launcher starts after the program, naming its bus on
    the root window; the program has no session bus to hear it from.
LateSessionOwner: the launcher starts after the program, known only to the
    session bus, which cannot start it itself.
In a Wayland session with Xwayland (with-sway.sh --xwayland):
Xwayland: the program as an X client of Xwayland; the launcher, seeing a
    Wayland session, names its bus on the session bus only.
In a Wayland session (with-sway.sh, XDRIVE its wldrive), FLTK 1.4:
WaylandLateSessionOwner: LateSessionOwner with the program a Wayland client.

Each case runs in a process of its own: the client's library connects to
one accessibility bus for the life of the process.
"""

import os
import re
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

PROGRAM, FORM, XDRIVE = sys.argv[1:4]
del sys.argv[1:4]
MODULE = "libcpuidview_accessibility.so"
LAUNCHERS = ("/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher")
# A session bus that starts nothing by itself: a launcher is there only once a test starts it.
NO_ACTIVATION_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={folder}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def without(env, *names):
    return {k: v for k, v in env.items() if k not in names}


def root_bus_name(env):
    """The bus's name on the root window of env's X screen, or None."""
    listing = subprocess.run(["xprop", "-root", "AT_SPI_BUS"], env=env, capture_output=True, text=True).stdout
    m = re.search(r'= "(.*)"', listing)
    return m.group(1) if m else None


class Session:
    """A user's session: a private home, a session bus of its own and the
    accessibility bus's launcher, each started when a test says."""

    def __init__(self, test):
        self.test = test
        self.home = tempfile.mkdtemp()
        test.addCleanup(shutil.rmtree, self.home, ignore_errors=True)
        runtime = os.path.join(self.home, "run")
        os.mkdir(runtime, 0o700)
        wayland = os.environ.get("WAYLAND_DISPLAY")
        if wayland and not wayland.startswith("/"):  # named in the runtime folder replaced here
            wayland = os.path.join(os.environ["XDG_RUNTIME_DIR"], wayland)
        self.env = dict(os.environ, HOME=self.home, XDG_RUNTIME_DIR=runtime,
                        XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                        XDG_CACHE_HOME=os.path.join(self.home, "cache"))
        if wayland:
            self.env["WAYLAND_DISPLAY"] = wayland
        for name in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS"):
            self.env.pop(name, None)
        if self.env.get("DISPLAY"):
            # The test's screen is its own: whatever a launcher put there goes with the test.
            test.addCleanup(subprocess.run, ["xprop", "-root", "-remove", "AT_SPI_BUS"], env=self.env,
                            stderr=subprocess.DEVNULL)
        self.bus_address = None

    def start_session_bus(self, can_start_launcher):
        """A session bus as a desktop's (which starts the launcher on the first
        question), or one that starts nothing itself."""
        if can_start_launcher:
            command = ["dbus-daemon", "--session"]
        else:
            config = os.path.join(self.home, "session.conf")
            with open(config, "w") as out:
                out.write(NO_ACTIVATION_CONFIG.format(folder=self.home))
            command = ["dbus-daemon", f"--config-file={config}"]
        # Its one complaint as an ordinary user (it may not raise its descriptor limit) is not ours.
        daemon = subprocess.Popen(command + ["--nofork", "--print-address=1"], env=self.env, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True)
        self.test.addCleanup(self.end, daemon)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = daemon.stdout.readline().strip()

    def dbus(self, *call):
        return subprocess.run(["dbus-send", "--session", "--print-reply", *call], env=self.env, capture_output=True,
                              text=True).stdout

    def bus_owned(self):
        return "true" in self.dbus("--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                   "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus")

    def start_launcher(self, *unset):
        """The launcher, started with these variables unset; returns once it
        owns its name on the session bus, and knows where its bus is."""
        launcher = next(path for path in LAUNCHERS if os.access(path, os.X_OK))
        process = subprocess.Popen([launcher, "--launch-immediately"], env=without(self.env, *unset),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.test.addCleanup(self.end, process)
        shared_checks.wait_until(self.bus_owned, "launcher on the session bus")
        reply = self.dbus("--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress")
        self.bus_address = re.search(r'string "(.*)"', reply).group(1)
        return self.bus_address

    @staticmethod
    def end(process):
        if process.poll() is None:
            process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        if process.stdout:
            process.stdout.close()


class Discovery(unittest.TestCase):
    """The program started in a session; then a reader's view of it."""

    # wtype's keyboard leaves a Wayland window after each key, and the
    # window is no longer active then: there the focus is not followed.
    keys_stay_in_the_window = True

    @classmethod
    def setUpClass(cls):
        form, cls.controls = shared_checks.form_and_controls(FORM)
        cls.caption = form["caption"]

    def setUp(self):
        self.session = Session(self)

    def start_program(self, env):
        process = subprocess.Popen([PROGRAM], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.process = process

        def stop():
            if process.poll() is None:
                process.kill()
            process.communicate()
        self.addCleanup(stop)
        return process

    def wait_for_window(self, env):
        subprocess.run([XDRIVE, "wait", self.caption], env=env, check=True)

    def click_and_see_lines(self, env, count):
        """Clicks Button1 as the mouse does and waits for the memo to show
        at least `count` lines: whatever the program was told before, it has
        handled."""
        bounds = shared_checks.read_bounds(FORM, by="class")
        button, memo = bounds["TButton"], bounds["TMemo"]
        subprocess.run([XDRIVE, "click", self.caption, str(button[0] + button[2] // 2),
                        str(button[1] + button[3] // 2)], env=env, check=True)
        # Inside the memo's frame, whose dark edge would join the lines.
        inside = (memo[0] + 4, memo[1] + 4, memo[2] - 8, memo[3] - 8)
        subprocess.run([XDRIVE, "lines", self.caption, str(count), *map(str, inside)], env=env, check=True)

    def module_loaded(self):
        with open(f"/proc/{self.process.pid}/maps") as maps:
            return MODULE in maps.read()

    def reader(self):
        """The client's library, joined to the bus the launcher started, and
        only then: it connects once for the life of the process."""
        os.environ["AT_SPI_BUS_ADDRESS"] = self.session.bus_address
        import pyatspi
        from gi.repository import GLib
        self.pyatspi, self.context = pyatspi, GLib.MainContext.default()
        self.events = []
        self.listening = ["object:state-changed:focused", "object:text-changed:insert"]
        pyatspi.Registry.registerEventListener(self.heard, *self.listening)
        self.addCleanup(pyatspi.Registry.deregisterEventListener, self.heard, *self.listening)

    def heard(self, event):
        try:
            role = event.source.getRoleName()
        except Exception:  # a source that has gone
            role = None
        self.events.append((event.type, role, event.detail1))

    def pump(self):
        while self.context.iteration(False):
            pass

    def pumped(self, find):
        def look():
            self.pump()
            return find()
        return look

    def assert_found_as_at_start(self, env):
        """The application, its window, button and memo as a reader finds them
        when the bus was there from the start; and they work."""
        app = shared_checks.wait_until(self.pumped(lambda: shared_checks.application_of(self.pyatspi.Registry, self.process.pid)), "program on the bus")
        frame = shared_checks.wait_until(self.pumped(lambda: next((c for c in app if c and c.name == self.caption), None)),
                           "frame")
        showing = self.pyatspi.STATE_SHOWING
        shared_checks.wait_until(self.pumped(lambda: frame.getState().contains(showing)), "frame showing")
        self.assertEqual(frame.getRole(), self.pyatspi.ROLE_FRAME)
        self.assertEqual(app.childCount, 1)
        roles = {"TButton": self.pyatspi.ROLE_PUSH_BUTTON, "TMemo": self.pyatspi.ROLE_TEXT}
        self.assertEqual([(c.getRole(), c.name) for c in frame],
                         [(roles[c["class"]], c["caption"] if c["class"] == "TButton" else "") for c in self.controls])
        button = frame.getChildAtIndex([c["class"] for c in self.controls].index("TButton"))
        memo = frame.getChildAtIndex([c["class"] for c in self.controls].index("TMemo"))
        for child in (button, memo):
            self.assertTrue(child.getState().contains(showing))
        # The window gives the focus to its first control, and the reader is told.
        first = frame.getChildAtIndex(0)
        shared_checks.wait_until(self.pumped(lambda: first.getState().contains(self.pyatspi.STATE_FOCUSED)), "first control focused")
        before = memo.queryText().getText(0, -1).split("\n")
        self.assertEqual(before[0], "Memo1")
        # What happens from now on is announced: a key moves the focus, a click adds its lines.
        if self.keys_stay_in_the_window:
            subprocess.run([XDRIVE, "key", self.caption, "Tab"], env=env, check=True)
            second = frame.getChildAtIndex(1).getRoleName()
            shared_checks.wait_until(self.pumped(lambda: [e for e in self.events
                                            if e[:2] == ("object:state-changed:focused", second) and e[2] == 1]),
                       f"focus on the {second} announced")
        self.assertTrue(button.queryAction().doAction(0))
        shared_checks.wait_until(self.pumped(lambda: len([e for e in self.events if e[0] == "object:text-changed:insert"]) >= 8),
                   "eight lines announced")
        lines = memo.queryText().getText(0, -1).split("\n")
        self.assertEqual(len(lines), len(before) + 8)
        self.assertEqual(lines[:len(before)], before)
        for line in lines[1:]:
            self.assertRegex(line, r"^[0-9A-F]{32}$")
        # Closed as the user closes it, it ends as it always does, and quietly.
        subprocess.run([XDRIVE, "close", self.caption], env=env, check=True)
        out, err = self.process.communicate(timeout=15)
        self.assertEqual((out + err, self.process.returncode), ("", 0))

    def program_env(self, *unset):
        return without(self.session.env, *unset)


class SessionBusOnly(Discovery):
    def test_a_bus_known_only_to_the_session_bus_is_found_there(self):
        self.session.start_session_bus(can_start_launcher=True)
        self.session.start_launcher("DISPLAY", "WAYLAND_DISPLAY")
        env = self.program_env()
        self.assertIsNone(root_bus_name(env))
        self.start_program(env)
        self.reader()
        self.assert_found_as_at_start(env)


class EnvironmentOnly(Discovery):
    def test_a_bus_named_only_in_the_environment_is_found(self):
        self.session.start_session_bus(can_start_launcher=False)
        address = self.session.start_launcher("DISPLAY", "WAYLAND_DISPLAY")
        env = self.program_env("DBUS_SESSION_BUS_ADDRESS")
        self.assertIsNone(root_bus_name(env))
        env["AT_SPI_BUS_ADDRESS"] = address
        self.start_program(env)
        self.reader()
        self.assert_found_as_at_start(env)


class LateScreenName(Discovery):
    def test_a_bus_named_on_the_screen_after_the_start_is_joined(self):
        self.session.start_session_bus(can_start_launcher=False)
        env = self.program_env("DBUS_SESSION_BUS_ADDRESS")
        self.start_program(env)
        self.wait_for_window(env)
        # A name left behind by a launcher that has gone changes nothing.
        subprocess.run(["xprop", "-root", "-f", "AT_SPI_BUS", "8s", "-set", "AT_SPI_BUS",
                        "unix:path=/nonexistent/at-spi/bus"], env=env, check=True)
        self.click_and_see_lines(env, 2)
        self.assertFalse(self.module_loaded())
        self.session.start_launcher("WAYLAND_DISPLAY")
        shared_checks.wait_until(lambda: root_bus_name(env) == self.session.bus_address, "bus named on the root window")
        self.reader()
        self.assert_found_as_at_start(env)


class LateSessionOwner(Discovery):
    def test_a_bus_whose_launcher_starts_later_on_the_session_bus_is_joined(self):
        self.session.start_session_bus(can_start_launcher=False)
        env = self.program_env()
        self.start_program(env)
        self.wait_for_window(env)
        self.assertFalse(self.module_loaded())
        self.session.start_launcher("DISPLAY", "WAYLAND_DISPLAY")
        self.assertIsNone(root_bus_name(env))
        self.reader()
        self.assert_found_as_at_start(env)


class WaylandLateSessionOwner(Discovery):
    """The same in a Wayland session, the program its native client (FLTK 1.4)."""

    keys_stay_in_the_window = False

    def test_a_bus_whose_launcher_starts_later_is_joined_by_a_wayland_client(self):
        self.assertTrue(os.environ.get("WAYLAND_DISPLAY") and not os.environ.get("DISPLAY"), "run under sway")
        self.session.start_session_bus(can_start_launcher=False)
        env = self.program_env()
        self.start_program(env)
        self.wait_for_window(env)
        self.assertFalse(self.module_loaded())
        self.session.start_launcher()
        self.reader()
        self.assert_found_as_at_start(env)


class Xwayland(Discovery):
    def test_an_x_client_of_xwayland_finds_the_bus_through_the_session_bus(self):
        self.assertTrue(os.environ.get("WAYLAND_DISPLAY") and os.environ.get("DISPLAY"), "run under Xwayland")
        self.session.start_session_bus(can_start_launcher=True)
        self.session.start_launcher()
        env = self.program_env()
        # In a Wayland session the launcher leaves the X screen alone.
        self.assertIsNone(root_bus_name(env))
        env["FLTK_BACKEND"] = "x11"  # what the toolkit of Debian 12 is anyway
        self.start_program(env)
        self.wait_for_window(env)  # an X window: the driver finds it on Xwayland
        self.reader()
        self.assert_found_as_at_start(env)


if __name__ == "__main__":
    unittest.main(verbosity=2, warnings=False)
