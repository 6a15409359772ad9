# shellcheck shell=sh
# Where a form description puts its controls, for scripts that drive the
# program's window with tests/support/xdrive: the toolkit draws the controls
# inside the form's one X window, so the X tree has no window to find a
# control by, and its place is the description's, in the form's client area
# at 96 dpi, as the program lays it out on a virtual screen of 100 dpi
# (tests/with-xvfb.sh), which it counts as 96.
#   . scripts/lib/form-layout.sh
#   form_control_centre FORM.form Button1   ->  X Y
#   form_memo_text FORM.form Memo1          ->  X Y WIDTH HEIGHT

# form_bounds FORM.form NAME: the object's own Left Top Width Height
# (those of the objects inside it are theirs); fails if one is missing.
form_bounds() {
    awk -v want="$2" '
        { line = $0; sub(/^[ \t]+/, "", line); sub(/[ \t\r]+$/, "", line) }
        # A collection (< item ... end >) and binary data ({ ... }) hold
        # lines that look like properties and ends.
        skipping != "" { if (line ~ skipping) skipping = ""; next }
        line ~ /^(object|inherited|inline) / {
            name = line; sub(/^[a-z]+ /, "", name); sub(/[ \t]*:.*/, "", name)
            stack[++depth] = name
            next
        }
        line == "end" { depth--; next }
        line ~ /^[A-Za-z_][A-Za-z0-9_.]* = / {
            property = line; sub(/ = .*/, "", property)
            value = line; sub(/^[^=]*= /, "", value)
            if (value ~ /^</ && value !~ />$/) skipping = ">$"
            else if (value ~ /^\{/ && value !~ /\}$/) skipping = "\\}$"
            if (depth > 0 && stack[depth] == want) found[property] = value
        }
        END {
            if (!("Left" in found && "Top" in found && "Width" in found && "Height" in found)) {
                printf "%s: no Left, Top, Width and Height for %s\n", FILENAME, want > "/dev/stderr"
                exit 1
            }
            print found["Left"], found["Top"], found["Width"], found["Height"]
        }
    ' "$1"
}

# form_control_centre FORM.form NAME: the middle of the control, where a
# user clicks it.
form_control_centre() {
    form_layout_bounds=$(form_bounds "$1" "$2") || return
    echo "$form_layout_bounds" | awk '{ print $1 + int($3 / 2), $2 + int($4 / 2) }'
}

# form_memo_text FORM.form NAME: the memo inside its sunken border, where
# its lines of text are drawn.
form_memo_text() {
    form_layout_bounds=$(form_bounds "$1" "$2") || return
    echo "$form_layout_bounds" | awk '{ inset = 4; print $1 + inset, $2 + inset, $3 - 2 * inset, $4 - 2 * inset }'
}
