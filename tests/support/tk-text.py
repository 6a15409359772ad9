# A Tk text box, the reference the typing suite compares the memo with: the
# same keys typed on the same screen, through the same locale and input
# method. Its window holds nothing but the box, which has the keyboard, and
# is titled with the one argument once it is ready for keys (before then,
# with ", starting" after it). What it holds is read back through the
# clipboard, as the memo's is: F2 copies all of it (Tk's own select-all key,
# Ctrl+/, is a shifted key on some layouts). It prints nothing and writes no
# file.
import sys
import tkinter

title = sys.argv[1]
root = tkinter.Tk()
# Titled as asked only once the box has had the keyboard and Tk has done
# all that getting it sets off: keys sent before then may pass Tk's input
# context by.
root.title(title + ", starting")
box = tkinter.Text(root, width=40, height=6)
box.pack(fill="both", expand=True)
box.focus_set()
box.bind("<FocusIn>", lambda _event: root.after_idle(root.title, title))


def copy_all(_event):
    root.clipboard_clear()
    root.clipboard_append(box.get("1.0", "end-1c"))
    return "break"


root.bind_all("<Key-F2>", copy_all)
root.mainloop()
