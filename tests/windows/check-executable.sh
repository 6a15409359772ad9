#!/bin/sh
# The Windows executable is a 32-bit GUI program that loads the run-time and
# class libraries from beside itself.
objdump=$1
exe=$2
headers=$("$objdump" -p "$exe") || exit 1
fail=0
expect() {
    if printf '%s\n' "$headers" | grep -Eq "$1"; then echo "ok: $2"; else echo "MISSING: $2"; fail=1; fi
}
expect 'Magic[[:space:]]+010b[[:space:]]+\(PE32\)' "PE32 (32-bit) image"
expect 'Subsystem[[:space:]]+00000002[[:space:]]+\(Windows GUI\)' "GUI subsystem"
expect 'DLL Name: libcpuidview_runtime\.dll' "imports the run-time library"
expect 'DLL Name: libcpuidview_classes\.dll' "imports the class library"
exit $fail
