#!/usr/bin/python3
"""Start-up in a Wayland session: from exec to the compositor's news of the
window, and the resident memory then, for cpuidview and for the least FLTK
program with the same window (bench/minimal_window.cpp), started in turn
in the session that with-sway.sh gives; medians. Prints figures and
ratios, asserts nothing.

    tests/wayland/with-sway.sh bench/wayland_startup_bench.py CPUIDVIEW MINIMAL_PROGRAM [ROUNDS]
"""

import json
import statistics
import subprocess
import sys
import time


def start_once(path):
    events = subprocess.Popen(["swaymsg", "-t", "subscribe", "-m", '["window"]'], stdout=subprocess.PIPE, text=True)
    time.sleep(0.05)  # the subscription in place before the program starts
    started = time.monotonic()
    program = subprocess.Popen([path], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for line in events.stdout:
        event = json.loads(line)
        if event.get("change") in ("new", "title") and event["container"].get("name") == "Form1":
            break
    shown = time.monotonic()
    with open(f"/proc/{program.pid}/status") as status:
        resident = next(int(l.split()[1]) for l in status if l.startswith("VmRSS:"))
    events.terminate()
    events.wait()
    program.terminate()
    program.wait()
    return (shown - started) * 1000, resident


def main():
    cpuidview, minimal = sys.argv[1:3]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 20
    samples = {cpuidview: [], minimal: []}
    for _ in range(rounds):
        for path in (cpuidview, minimal):
            samples[path].append(start_once(path))
    (t, m), (tm, mm) = ((statistics.median(s[0] for s in samples[p]), statistics.median(s[1] for s in samples[p]))
                        for p in (cpuidview, minimal))
    print(f"start-up on Wayland: {t / tm:.3f}x ({t:.1f} / {tm:.1f} ms), memory {m / mm:.3f}x ({m:,.0f} / {mm:,.0f} KiB)")


if __name__ == "__main__":
    main()
