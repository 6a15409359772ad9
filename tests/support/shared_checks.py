"""What the Python suites share: the processor the program runs on, the
independent reading of the lines a click must add, the objects of the form's description, the program's
application on an accessibility bus, and a wait for something to appear. Not a test itself; each suite puts this folder on
its path."""

import os
import re
import subprocess
import time


def reading_processor():
    """The processor a suite runs the program on and reads the leaves on:
    one of those it may use, picked by its process id. Suites side by side
    that all took the first one crowded it, and a screen reader then waited
    so long on the window's answers that the bus let its keys through."""
    processors = sorted(os.sched_getaffinity(0))
    return processors[os.getpid() % len(processors)]


def expected_lines(cpuid_reading, cpu):
    """Leaves 1 to 8 as someone else's code reads them on processor `cpu`."""
    lines = []
    for leaf in range(1, 9):
        eax, ebx, ecx, edx = subprocess.run([cpuid_reading, str(cpu), str(leaf), "0"], check=True,
                                            capture_output=True, text=True).stdout.split()
        lines.append((eax + ebx + edx + ecx).upper())
    return lines


def read_objects(path):
    """The description's objects in order, the form first: each one's name,
    class, caption, tab order and Left, Top, Width, Height."""
    objects, current = [], None
    with open(path, encoding="latin-1") as description:
        for line in description.read().splitlines():
            line = line.strip()
            m = re.match(r"object (\w+): (\w+)$", line)
            if m:
                current = {"name": m.group(1), "class": m.group(2), "caption": None, "tab": None,
                           "bounds": [0, 0, 0, 0]}
                objects.append(current)
                continue
            if current is None:
                continue
            m = re.match(r"(Left|Top|Width|Height) = (-?\d+)$", line)
            if m:
                current["bounds"][["Left", "Top", "Width", "Height"].index(m.group(1))] = int(m.group(2))
            m = re.match(r"Caption = '(.*)'$", line)
            if m:
                current["caption"] = m.group(1)
            m = re.match(r"TabOrder = (-?\d+)$", line)
            if m:
                current["tab"] = int(m.group(1))
    return objects


def form_and_controls(path):
    """The form, and its controls in tab order."""
    form, *controls = read_objects(path)
    return form, sorted(controls, key=lambda o: o["tab"])


def read_bounds(path, by="name"):
    """Left, Top, Width and Height of each control in the description, keyed
    by its name or (by="class") its class."""
    return {o[by]: o["bounds"] for o in read_objects(path)}


def application_of(registry, pid):
    """The accessible application of process `pid` on the desktop, or None."""
    for app in registry.getDesktop(0):
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:  # an application leaving the bus as it is asked
            pass
    return None


def wait_until(found, what, seconds=15, interval=0.02):
    """What `found` returns once it is something, or AssertionError after `seconds`."""
    deadline = time.monotonic() + seconds
    while True:
        value = found()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"no {what} after {seconds} s")
        time.sleep(interval)
