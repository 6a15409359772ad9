#!/bin/sh
# The Windows executable is a 32-bit GUI program that loads the run-time and
# class libraries from beside itself, says in its header that it needs
# Windows Vista (6.0), which the thread run-time DLL's imports do, and
# carries a manifest and version information among its resources.
objdump=$1
exe=$2
folder=$(dirname "$exe")
fail=0
check() { # <headers> <pattern> <what>
    if printf '%s\n' "$1" | grep -Eq "$2"; then echo "ok: $3"; else echo "MISSING: $3"; fail=1; fi
}
headers=$("$objdump" -p "$exe") || exit 1
check "$headers" 'Magic[[:space:]]+010b[[:space:]]+\(PE32\)' "PE32 (32-bit) image"
check "$headers" 'Subsystem[[:space:]]+00000002[[:space:]]+\(Windows GUI\)' "GUI subsystem"
check "$headers" 'DLL Name: libcpuidview_runtime\.dll' "imports the run-time library"
check "$headers" 'DLL Name: libcpuidview_classes\.dll' "imports the class library"
resources=$(printf '%s\n' "$headers" | sed -n '/The .rsrc Resource Directory section/,/Resources start/p' |
            grep -E '^0[0-9a-f]+   Entry: ID')
check "$resources" 'ID: 0x000010,' "version information (RT_VERSION)"
check "$resources" 'ID: 0x000018,' "manifest (RT_MANIFEST)"
for module in "$exe" "$folder/libcpuidview_runtime.dll" "$folder/libcpuidview_classes.dll"; do
    name=$(basename "$module")
    h=$("$objdump" -p "$module") || exit 1
    check "$h" 'MajorOSystemVersion[[:space:]]+6$' "$name: OS version 6.x"
    check "$h" 'MinorOSystemVersion[[:space:]]+0$' "$name: OS version x.0"
    check "$h" 'MajorSubsystemVersion[[:space:]]+6$' "$name: subsystem version 6.x"
    check "$h" 'MinorSubsystemVersion[[:space:]]+0$' "$name: subsystem version x.0"
done
# The reason for 6.0: an import that Windows XP does not have.
pthread=$("$objdump" -p "$folder/libwinpthread-1.dll" 2>/dev/null)
if [ -n "$pthread" ]; then
    check "$pthread" '[[:space:]]GetTickCount64$' "libwinpthread-1.dll imports GetTickCount64 (Vista)"
fi
exit $fail
