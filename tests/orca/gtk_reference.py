#!/usr/bin/python3
"""The reference a screen reader's users know: a window of the desktop's own
toolkit (GTK 3) as the program's is, "Form1" with a push button "Button1"
and a text view that starts with the line "Memo1". A click on the button
appends the lines given on the command line, one a line.

    gtk_reference.py LINE...

Does not: read CPUID itself; the test hands it the independent reading."""

import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402

LINES = sys.argv[1:]


def main():
    window = Gtk.Window(title="Form1")
    window.set_default_size(400, 300)
    window.connect("destroy", Gtk.main_quit)
    box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=4)
    button = Gtk.Button(label="Button1")
    view = Gtk.TextView()
    view.get_buffer().set_text("Memo1")
    # The caret at the start, where the program's memo has it; a click's
    # lines go after the end and leave it there.
    view.get_buffer().place_cursor(view.get_buffer().get_start_iter())
    scroller = Gtk.ScrolledWindow()
    scroller.set_vexpand(True)
    scroller.add(view)

    def clicked(_button):
        text = view.get_buffer()
        for line in LINES:
            text.insert(text.get_end_iter(), "\n" + line)

    button.connect("clicked", clicked)
    box.pack_start(button, False, False, 0)
    box.pack_start(scroller, True, True, 0)
    window.add(box)
    window.show_all()
    # The focus on the button, the first control in the program's tab order.
    button.grab_focus()
    Gtk.main()


if __name__ == "__main__":
    main()
