#!/usr/bin/python3
"""The program as a native Wayland client, in a compositor of its own
(with-sway.sh): real input through the compositor (its seat's pointer,
wtype's virtual keyboard), read back through the clipboard (wl-copy,
wl-paste) and the compositor's own pictures (grim).

    wayland_test.py PROGRAM FORM CPUID_READING XDRIVE [unittest arguments]

Run inside with-sway.sh; the X cases start an Xvfb of their own.
"""

import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import shared_checks  # noqa: E402  (what the Python suites share)


def wait_for(find, what, seconds=15):
    return shared_checks.wait_until(find, what, seconds, interval=0.03)


PROGRAM, FORM, CPUID_READING, XDRIVE = sys.argv[1:5]
del sys.argv[1:5]
CPU = shared_checks.reading_processor()
OUTPUT = "HEADLESS-1"


# --- the description and the independent reading ------------------------------

def by_class(objects):
    """The controls keyed by class, and the form as "form"."""
    form, *controls = objects
    return {o["class"]: o for o in controls} | {"form": form}


# --- the compositor -----------------------------------------------------------

def sway(*args):
    return subprocess.run(["swaymsg", *args], check=True, capture_output=True, text=True).stdout


def views():
    import json
    found = []

    def walk(node):
        if node.get("pid"):
            found.append(node)
        for child in node.get("nodes", []) + node.get("floating_nodes", []):
            walk(child)
    walk(json.loads(sway("-t", "get_tree")))
    return found




def set_scale(scale):
    sway("output", OUTPUT, "scale", str(scale))


def layout_size():
    import json
    rect = next(o for o in json.loads(sway("-t", "get_outputs")) if o["name"] == OUTPUT)["rect"]
    return rect["width"], rect["height"]


class Pointer:
    """The compositor's seat's pointer: a wlroots virtual pointer of ours."""

    def __init__(self):
        here = os.path.dirname(os.path.abspath(__file__))
        self.process = subprocess.Popen([sys.executable, os.path.join(here, "virtual-pointer.py")],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        if self.process.stdout.readline() != "ready\n":
            raise AssertionError("no virtual pointer")

    def ask(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        if self.process.stdout.readline() != "done\n":
            raise AssertionError(f"the virtual pointer did not {line}")

    def click(self, x, y):
        self.ask("move {} {} {} {}".format(x, y, *layout_size()))
        self.ask("click 272")

    def close(self):
        self.process.stdin.close()
        self.process.wait()


def ppm(path):
    """Width, height and grey levels of a binary PPM that grim wrote."""
    with open(path, "rb") as f:
        data = f.read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    width, height = int(fields[1]), int(fields[2])
    pixels = data[at + 1:]
    grey = [(pixels[i] * 299 + pixels[i + 1] * 587 + pixels[i + 2] * 114) // 1000
            for i in range(0, width * height * 3, 3)]
    return width, height, grey


def edge_energy(image):
    """The sum of squared steps between neighbouring pixels: sharp edges
    count for much more than the same step spread over two pixels."""
    width, height, grey = image
    total = 0
    for y in range(height):
        row = y * width
        for x in range(width - 1):
            total += (grey[row + x + 1] - grey[row + x]) ** 2
        if y + 1 < height:
            for x in range(width):
                total += (grey[row + width + x] - grey[row + x]) ** 2
    return total


def uneven_blocks(image):
    """Of the 2x2 blocks that hold any ink, the share whose four pixels are
    not alike: none in an image magnified twice by repeating pixels."""
    width, height, grey = image
    inked = uneven = 0
    for y in range(0, height - 1, 2):
        for x in range(0, width - 1, 2):
            block = (grey[y * width + x], grey[y * width + x + 1], grey[(y + 1) * width + x],
                     grey[(y + 1) * width + x + 1])
            if min(block) < 200:
                inked += 1
                uneven += max(block) - min(block) > 24
    return uneven / max(1, inked)


# --- the program ----------------------------------------------------------------

class Session:
    """One run of the program in the compositor, driven as a user drives it."""

    def __init__(self, test, env=None, wrapper=()):
        self.test = test
        self.form = by_class(shared_checks.read_objects(FORM))
        # A group of its own: a tracer killed with it must not leave it running.
        self.process = subprocess.Popen([*wrapper, "taskset", "-c", str(CPU), PROGRAM], stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True, env=env, start_new_session=True)
        test.addCleanup(self.kill)
        self.view = wait_for(self.find_view, "window of the program")
        # Input reaches what the compositor shows: the button drawn where
        # the compositor says the window is.
        self.work = tempfile.mkdtemp()
        test.addCleanup(shutil.rmtree, self.work)
        wait_for(self.button_drawn, "Button1 drawn in the window")

    def button_drawn(self):
        left, top, width, height = self.form["TButton"]["bounds"]
        x0, y0 = self.origin()
        path = os.path.join(self.work, "button.ppm")
        subprocess.run(["grim", "-t", "ppm", "-g", f"{x0 + left},{y0 + top} {width}x{height}", path], check=True)
        grey = ppm(path)[2]
        # Its caption: dark text on the face.
        return min(grey) < 64 and max(grey) > 128

    def find_view(self):
        for view in views():
            if view.get("app_id") == os.path.basename(PROGRAM) and view["name"] == self.form["form"]["caption"]:
                return view
        return None

    def kill(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, 9)
            self.process.communicate()

    def origin(self):
        """Where the window's own area begins on the output, in its units."""
        view = self.find_view()
        return view["rect"]["x"] + view["window_rect"]["x"], view["rect"]["y"] + view["window_rect"]["y"]

    def click(self, control, dx=None, dy=None):
        left, top, width, height = self.form[control]["bounds"]
        x0, y0 = self.origin()
        x = x0 + left + (width // 2 if dx is None else dx)
        y = y0 + top + (height // 2 if dy is None else dy)
        self.test.pointer.click(x, y)

    def reenter(self):
        """The pointer out of the window and back. The toolkit asks for the
        clipboard with what the compositor numbered the pointer's coming
        into the window by, and the compositor refuses a request numbered
        before the clipboard last changed: a user's pointer that stays in
        the window while another program copies makes the toolkit's next
        copy go nowhere."""
        self.test.pointer.ask("move 0 0 {} {}".format(*layout_size()))

    def keys(self, *args):
        # A moment for the window to take the new keyboard and its keymap
        # before the first key: without it the first key is sometimes lost.
        subprocess.run(["wtype", "-s", "50", *args], check=True)

    @staticmethod
    def chord(modifier, key):
        """A key with a modifier, as the one key of its own wtype run. wtype
        numbers its keys in the order they come, and the toolkit reads a
        key that does something (a shortcut, Return, End) from that number
        as the key in that place on a US keyboard: the second key of a run
        reads as '1'. Text typed is read as text, whatever the numbers."""
        return ["-M", modifier, "-k", key, "-m", modifier]

    def click_and_type(self, control, dx, dy, *keys):
        """Clicks into a control, then types. The compositor's keyboard is
        wtype's, which comes and goes with each run; the window keeps the
        focus where the click put it when a keyboard enters it."""
        self.click(control, dx, dy)
        self.keys(*keys)

    def memo_text(self):
        """The memo's whole text, selected and copied with the keys, read
        by another program. A sentinel on the clipboard first, so that the
        copy is known to have happened."""
        sentinel = f"sentinel {time.monotonic_ns()}"
        subprocess.run(["wl-copy", sentinel], check=True)
        wait_for(lambda: clipboard() == sentinel, "sentinel on the clipboard")
        self.reenter()
        self.click_and_type("TMemo", None, None, *self.chord("ctrl", "a"))
        self.keys(*self.chord("ctrl", "c"))
        return wait_for(lambda: (lambda t: t if t != sentinel else None)(clipboard()), "the memo's copy")

    def close(self):
        sway(f"[pid={self.process.pid}]", "kill")
        out, err = self.process.communicate(timeout=15)
        return self.process.returncode, out

    def settled_memo_picture(self, path, scale):
        """The memo once the toolkit has drawn it for the output's scale:
        the picture as large as the scale makes it, and the same twice."""
        width, height = self.form["TMemo"]["bounds"][2:]
        last = None
        for _ in range(200):
            picture = self.memo_picture(path)
            if picture == last and abs(picture[0] - scale * width) <= 1:
                return picture
            last = picture
            time.sleep(0.05)
        raise AssertionError(f"the memo not drawn steadily at scale {scale}")

    def memo_changed_from(self, shown):
        path = os.path.join(self.work, "after.ppm")
        last = None
        for _ in range(300):
            picture = self.memo_picture(path)
            if picture != shown and picture == last:
                return
            last = picture
            time.sleep(0.05)
        raise AssertionError("the memo did not change")

    def memo_picture(self, path):
        left, top, width, height = self.form["TMemo"]["bounds"]
        x0, y0 = self.origin()
        subprocess.run(["grim", "-t", "ppm", "-g", f"{x0 + left},{y0 + top} {width}x{height}", path], check=True)
        return ppm(path)


def clipboard():
    result = subprocess.run(["wl-paste", "--no-newline"], capture_output=True, text=True)
    return result.stdout if result.returncode == 0 else None


def traced(env):
    """The environment for a run under strace: LeakSanitizer, in a sanitizer
    build, cannot work in a traced process and would end it with status 1."""
    env = dict(env)
    env["ASAN_OPTIONS"] = ":".join(filter(None, (env.get("ASAN_OPTIONS"), "detect_leaks=0")))
    return env


def x_connections(strace_log):
    """What a traced run connected to: X servers' sockets, and the rest."""
    with open(strace_log) as log:
        calls = [line for line in log if "connect(" in line]
    x = [c for c in calls if re.search(r'X11-unix|sun_path=@"/tmp/\.X11-unix', c)]
    return x, calls


class Xvfb:
    """A private X screen, to show that the program does not use it."""

    def __enter__(self):
        # From 100 up, as tests/with-xvfb.sh does: the first 33 numbers are
        # the only ones the compositor's Xwayland can take.
        first = random.randrange(800)
        for offset in range(100):
            number = 100 + (first + offset) % 800
            read, write = os.pipe()
            self.process = subprocess.Popen(["Xvfb", f":{number}", "-displayfd", str(write), "-nolisten", "tcp"],
                                            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            os.close(write)
            with os.fdopen(read) as f:
                ready = f.readline().strip()
            if ready:
                self.display = ":" + ready
                return self
            self.process.wait()  # the number was taken: Xvfb ended at once
        raise RuntimeError("Xvfb did not start")

    def __exit__(self, *args):
        self.process.terminate()
        self.process.wait()


class WaylandWindow(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.lines = shared_checks.expected_lines(CPUID_READING, CPU)
        cls.form = by_class(shared_checks.read_objects(FORM))
        cls.env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        cls.pointer = Pointer()

    @classmethod
    def tearDownClass(cls):
        cls.pointer.close()

    def setUp(self):
        set_scale(1)

    def test_form1_with_its_caption_as_large_as_described(self):
        session = Session(self, self.env)
        view = session.view
        self.assertEqual(view["name"], self.form["form"]["caption"])
        self.assertEqual(view["shell"], "xdg_shell")  # a Wayland client, not one through Xwayland
        _, _, width, height = self.form["form"]["bounds"]
        self.assertEqual((view["window_rect"]["width"], view["window_rect"]["height"]), (width, height))
        self.assertEqual(session.close(), (0, ""))

    def test_a_click_adds_this_processors_eight_lines(self):
        session = Session(self, self.env)
        session.click("TButton")
        self.assertEqual(session.memo_text().split("\n"), ["Memo1", *self.lines])
        session.click("TButton")
        self.assertEqual(session.memo_text().split("\n"), ["Memo1", *self.lines, *self.lines])
        self.assertEqual(session.close(), (0, ""))

    def test_the_users_text_is_kept_and_the_lines_go_after_it(self):
        session = Session(self, self.env)
        session.click_and_type("TMemo", None, None, *session.chord("ctrl", "End"))
        session.keys("-k", "Return")
        session.keys("typed by hand")
        session.click("TButton")
        self.assertEqual(session.memo_text().split("\n"), ["Memo1", "typed by hand", *self.lines])
        self.assertEqual(session.close(), (0, ""))

    def test_copy_and_paste_with_another_wayland_program_both_ways(self):
        cases = {
            "a line with letters of other scripts": "übergrößen, ĳ, Ωμέγα, 漢字 ✓",
            "many lines, 4 MB": "".join(f"{i:08d} pasted from another program\n" for i in range(125_000)),
        }
        for case, text in cases.items():
            with self.subTest(case=case):
                session = Session(self, self.env)
                subprocess.run(["wl-copy"], input=text, text=True, check=True)
                wait_for(lambda: clipboard() == text, "the other program's text on the clipboard")
                session.reenter()
                session.click_and_type("TMemo", None, None, *session.chord("ctrl", "End"))
                shown = session.memo_picture(os.path.join(session.work, "before.ppm"))
                session.keys(*session.chord("ctrl", "v"))
                # Read whole once the memo shows it and stays so; taking the
                # clipboard away while the memo still reads would cut it.
                session.memo_changed_from(shown)
                # Copied back out whole, through the same clipboard.
                self.assertEqual(session.memo_text(), "Memo1" + text)
                self.assertEqual(session.close(), (0, ""))

    def test_the_memos_menu_opens_at_a_right_click_and_its_letters_choose(self):
        session = Session(self, self.env)
        subprocess.run(["wl-copy", "not yet copied"], check=True)
        wait_for(lambda: clipboard() == "not yet copied", "another program's text on the clipboard")
        session.reenter()
        session.click("TMemo", 40, 40)
        for letter in ("a", "c"):  # Select All, then Copy
            shown = session.memo_picture(os.path.join(session.work, "before.ppm"))
            self.pointer.ask("click 273")  # the right button, where the left one clicked
            session.memo_changed_from(shown)  # the menu is drawn over the memo
            with_menu = session.memo_picture(os.path.join(session.work, "menu.ppm"))
            session.keys(letter)
            session.memo_changed_from(with_menu)  # the menu gone, its entry done
        wait_for(lambda: clipboard() == "Memo1", "the memo's text copied through its menu")
        self.assertEqual(session.close(), (0, ""))

    def test_sharp_at_scale_2_not_magnified(self):
        session = Session(self, self.env)
        session.click("TButton")
        session.memo_text()  # the lines are drawn
        work = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, work)
        single = session.settled_memo_picture(os.path.join(work, "1.ppm"), 1)
        # What a client drawn at 1 and magnified by the compositor would
        # look like: the same picture taken at twice its size.
        left, top, width, height = self.form["TMemo"]["bounds"]
        x0, y0 = session.origin()
        magnified_path = os.path.join(work, "magnified.ppm")
        subprocess.run(["grim", "-t", "ppm", "-s", "2", "-g", f"{x0 + left},{y0 + top} {width}x{height}",
                        magnified_path], check=True)
        magnified = ppm(magnified_path)
        set_scale(2)
        # The output is half as wide in the compositor's units now: the
        # window back where the whole memo is on it.
        sway(f"[app_id={os.path.basename(PROGRAM)}]", "move", "position", "center")
        double = session.settled_memo_picture(os.path.join(work, "2.ppm"), 2)
        self.assertEqual((double[0], double[1]), (2 * width, 2 * height))
        sharpness = edge_energy(double) / edge_energy(single)
        blur = edge_energy(magnified) / edge_energy(single)
        print(f"edge energy over scale 1's: drawn at 2 {sharpness:.2f}, magnified {blur:.2f}; "
              f"uneven 2x2 blocks: drawn {uneven_blocks(double):.2f}, magnified {uneven_blocks(magnified):.2f}",
              file=sys.stderr)
        # Drawn at 2, each edge is twice as long and as steep as at 1; the
        # picture at 1 magnified by the compositor spreads every step over
        # two pixels and keeps a fraction of that energy.
        self.assertGreater(sharpness, 2 * blur)
        # Nor the scale-1 picture with each pixel repeated four times, in
        # which no 2x2 block has two shades.
        self.assertGreater(uneven_blocks(double), 0.05)
        self.assertEqual(session.close(), (0, ""))

    def test_drawn_at_scale_1_5(self):
        set_scale(1.5)
        session = Session(self, self.env)
        session.click("TButton")
        self.assertEqual(session.memo_text().split("\n"), ["Memo1", *self.lines])
        work = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, work)
        picture = session.memo_picture(os.path.join(work, "1.5.ppm"))
        width, height = self.form["TMemo"]["bounds"][2:]
        # The output's pixels of a region at a fractional place: a pixel either way.
        self.assertLessEqual(abs(picture[0] - 1.5 * width), 1)
        self.assertLessEqual(abs(picture[1] - 1.5 * height), 1)
        self.assertEqual(session.close(), (0, ""))

    def test_no_x_connection_even_with_an_x_display_given(self):
        work = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, work)
        for case in ("no DISPLAY", "an X screen named"):
            with self.subTest(case=case), Xvfb() as screen:
                env = dict(self.env)
                if case != "no DISPLAY":
                    env["DISPLAY"] = screen.display
                log = os.path.join(work, "connect.log")
                session = Session(self, traced(env), ("strace", "-f", "-qq", "-e", "trace=connect", "-o", log))
                session.click("TButton")
                sway(f"[app_id={os.path.basename(PROGRAM)}]", "kill")
                session.process.communicate(timeout=15)
                self.assertEqual(session.process.returncode, 0)
                x, calls = x_connections(log)
                self.assertEqual(x, [])
                self.assertTrue(any(os.environ["WAYLAND_DISPLAY"] in c and "= 0" in c for c in calls), calls)

    def test_without_wayland_display_it_is_an_x_client(self):
        # A compositor's default socket, which the toolkit alone would find.
        runtime = os.environ["XDG_RUNTIME_DIR"]
        default = os.path.join(runtime, "wayland-0")
        if not os.path.exists(default):
            os.symlink(os.path.join(runtime, os.environ["WAYLAND_DISPLAY"]), default)
            self.addCleanup(os.unlink, default)
        work = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, work)
        with Xvfb() as screen:
            env = {k: v for k, v in self.env.items() if k != "WAYLAND_DISPLAY"}
            env["DISPLAY"] = screen.display
            log = os.path.join(work, "connect.log")
            process = subprocess.Popen(["strace", "-f", "-qq", "-e", "trace=connect", "-o", log, PROGRAM],
                                       env=traced(env), stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            try:
                subprocess.run([XDRIVE, "wait", "Form1"], env=env, check=True, timeout=30)
                self.assertEqual([v for v in views() if v.get("app_id") == os.path.basename(PROGRAM)], [])
                subprocess.run([XDRIVE, "close", "Form1"], env=env, check=True, timeout=30)
                process.communicate(timeout=15)
                self.assertEqual(process.returncode, 0)
            finally:
                if process.poll() is None:
                    process.kill()
                    process.communicate()
            x, calls = x_connections(log)
            self.assertNotEqual(x, [])
            self.assertFalse([c for c in calls if "wayland-" in c], calls)


if __name__ == "__main__":
    unittest.main(verbosity=2)
