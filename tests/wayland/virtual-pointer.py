#!/usr/bin/python3
"""A pointer for a compositor that has no input devices: one wlroots
virtual pointer (zwlr_virtual_pointer_v1), kept for as long as this runs,
so that the compositor's seat has a pointer and sends programs its
motion and buttons. Prints "ready" once the compositor has it, then
presses what it reads on standard input until it ends:

    move X Y WIDTH HEIGHT (to X, Y of a layout WIDTH by HEIGHT, in the
                           compositor's units, as swaymsg -t get_outputs gives them)
    click BUTTON          (BUTTON as the kernel numbers it: 272 is the left one)

Each answers "done" once the compositor has taken it. Speaks the Wayland
wire protocol itself, as a tool with no library to lean on would.
"""

import os
import socket
import struct
import sys
import time

MANAGER = "zwlr_virtual_pointer_manager_v1"


class Wire:
    def __init__(self):
        path = os.environ["WAYLAND_DISPLAY"]
        if not path.startswith("/"):
            path = os.path.join(os.environ["XDG_RUNTIME_DIR"], path)
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)
        self.next_id = 2
        self.pending = b""

    def new_id(self):
        self.next_id += 1
        return self.next_id - 1

    def send(self, obj, opcode, payload=b""):
        self.sock.sendall(struct.pack("<II", obj, ((8 + len(payload)) << 16) | opcode) + payload)

    @staticmethod
    def string(text):
        data = text.encode() + b"\0"
        return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)

    def events(self):
        while True:
            while len(self.pending) >= 8:
                obj, word = struct.unpack_from("<II", self.pending)
                size = word >> 16
                if len(self.pending) < size:
                    break
                body, self.pending = self.pending[8:size], self.pending[size:]
                yield obj, word & 0xFFFF, body
            chunk = self.sock.recv(65536)
            if not chunk:
                raise SystemExit("virtual-pointer: the compositor went away")
            self.pending += chunk

    def roundtrip(self, on_event=lambda *e: None):
        callback = self.new_id()
        self.send(1, 0, struct.pack("<I", callback))  # wl_display.sync
        for obj, opcode, body in self.events():
            if obj == 1 and opcode == 0:
                raise SystemExit("virtual-pointer: the compositor reported an error")
            if obj == callback and opcode == 0:
                return
            on_event(obj, opcode, body)


def main():
    wire = Wire()
    registry = wire.new_id()
    wire.send(1, 1, struct.pack("<I", registry))  # wl_display.get_registry
    found = {}

    def global_(obj, opcode, body):
        if obj == registry and opcode == 0:
            name, length = struct.unpack_from("<II", body)
            interface = body[8:8 + length - 1].decode()
            found[interface] = name
    wire.roundtrip(global_)
    if MANAGER not in found:
        raise SystemExit(f"virtual-pointer: the compositor has no {MANAGER}")
    manager = wire.new_id()
    wire.send(registry, 0, struct.pack("<I", found[MANAGER]) + wire.string(MANAGER) + struct.pack("<II", 1, manager))
    pointer = wire.new_id()
    wire.send(manager, 0, struct.pack("<II", 0, pointer))  # create_virtual_pointer on the default seat
    wire.roundtrip()
    print("ready", flush=True)
    for line in sys.stdin:
        words = line.split()
        stamp = int(time.monotonic() * 1000) & 0xFFFFFFFF
        if len(words) == 5 and words[0] == "move":
            wire.send(pointer, 1, struct.pack("<IIIII", stamp, *map(int, words[1:])))  # motion_absolute
            wire.send(pointer, 4)  # frame
        elif len(words) == 2 and words[0] == "click":
            for state in (1, 0):
                wire.send(pointer, 2, struct.pack("<III", stamp + 40 * (1 - state), int(words[1]), state))  # button
                wire.send(pointer, 4)  # frame
                wire.roundtrip()
        else:
            print(f"virtual-pointer: cannot do '{line.strip()}'", file=sys.stderr)
        wire.roundtrip()
        print("done", flush=True)


if __name__ == "__main__":
    main()
