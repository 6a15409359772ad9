"""What the Python suites share: the independent reading of the lines a
click must add, a control's place in the form's description, and a wait
for something to appear. Not a test itself; each suite puts this folder on
its path."""

import re
import subprocess
import time


def expected_lines(cpuid_reading, cpu):
    """Leaves 1 to 8 as someone else's code reads them on processor `cpu`."""
    lines = []
    for leaf in range(1, 9):
        eax, ebx, ecx, edx = subprocess.run([cpuid_reading, str(cpu), str(leaf), "0"], check=True,
                                            capture_output=True, text=True).stdout.split()
        lines.append((eax + ebx + edx + ecx).upper())
    return lines


def read_bounds(path, by="name"):
    """Left, Top, Width and Height of each control in the description, keyed
    by its name or (by="class") its class."""
    bounds, key = {}, None
    with open(path, encoding="latin-1") as description:
        for line in description.read().splitlines():
            line = line.strip()
            m = re.match(r"object (\w+): (\w+)$", line)
            if m:
                key = m.group(1) if by == "name" else m.group(2)
                bounds[key] = [0, 0, 0, 0]
                continue
            m = re.match(r"(Left|Top|Width|Height) = (-?\d+)$", line)
            if m and key is not None:
                bounds[key][["Left", "Top", "Width", "Height"].index(m.group(1))] = int(m.group(2))
    return bounds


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
