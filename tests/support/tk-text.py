# A Tk text box, the reference the typing suite compares the memo with: the
# same keys typed on the same screen, through the same locale and input
# method. Its window is titled with the one argument and holds nothing but
# the box, which has the keyboard. What it holds is read back through the
# clipboard, as the memo's is: F2 copies all of it (Tk's own select-all key,
# Ctrl+/, is a shifted key on some layouts). It prints nothing and writes no
# file.
import sys
import tkinter

root = tkinter.Tk()
root.title(sys.argv[1])
box = tkinter.Text(root, width=40, height=6)
box.pack(fill="both", expand=True)
box.focus_set()


def copy_all(_event):
    root.clipboard_clear()
    root.clipboard_append(box.get("1.0", "end-1c"))
    return "break"


root.bind_all("<Key-F2>", copy_all)
root.mainloop()
