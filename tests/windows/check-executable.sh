#!/bin/sh
# The Windows executable is a 32-bit GUI program that loads the run-time and
# class libraries from beside itself, says in its header that it needs
# Windows Vista (6.0), and carries a manifest and version information among
# its resources. Nothing that it or a DLL beside it imports from Windows
# needs a later Windows than its header says: the newest of those imports,
# and the Windows that first had it, are printed.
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
# What the six modules import from Windows itself, against the functions
# newer than Windows 2000 that a MinGW-w64 build or this program may
# import, each with the first Windows that has it (NT version). Anything
# else imported is as old as Windows 2000 or older. Built with Debian 12's
# MinGW-w64 the thread run-time imports GetTickCount64 (Vista); built with
# Debian 13's, nothing newer than XP's GetModuleHandleExW.
first_windows() {
    case "$1" in
    GetModuleHandleEx[AW] | AddVectoredExceptionHandler | RemoveVectoredExceptionHandler | GetSystemTimes | \
        AttachConsole | GetNativeSystemInfo | SetDllDirectory[AW]) echo 5.1 ;;
    GetTickCount64 | InitializeConditionVariable | SleepConditionVariable* | WakeConditionVariable | \
        WakeAllConditionVariable | InitializeSRWLock | Acquire*SRWLock* | Release*SRWLock* | InitOnce* | \
        FlsAlloc | FlsFree | FlsGetValue | FlsSetValue | CreateSymbolicLink[AW] | GetFileInformationByHandleEx | \
        SetFileInformationByHandle | GetFinalPathNameByHandle[AW] | CancelIoEx | GetLocaleInfoEx | LCMapStringEx | \
        CompareStringEx | GetUserDefaultLocaleName | SetProcessDPIAware | IsProcessDPIAware) echo 6.0 ;;
    TryAcquireSRWLock* | GetLogicalProcessorInformationEx | GetActiveProcessorCount | SetProcessDEPPolicy) echo 6.1 ;;
    GetSystemTimePreciseAsFileTime | CreateFile2 | GetCurrentThreadStackLimits | WaitOnAddress | WakeByAddress*) echo 6.2 ;;
    GetDpiForMonitor | SetProcessDpiAwareness | GetProcessDpiAwareness) echo 6.3 ;;
    GetDpiForWindow | GetDpiForSystem | SetThreadDpiAwarenessContext | SetProcessDpiAwarenessContext | \
        AdjustWindowRectExForDpi | GetSystemMetricsForDpi | EnableNonClientDpiScaling | SetThreadDescription) echo 10.0 ;;
    *) echo 5.0 ;;
    esac
}
newest=5.0 newest_import='' newest_module=''
for module in "$folder"/*.dll "$exe"; do
    imports=$("$objdump" -p "$module" | awk '
        /DLL Name:/ { dll = tolower($3) }
        /^\t[ 0-9a-f]+\t +[0-9]+ +[A-Za-z_]/ && dll !~ /^lib/ && dll != "msvcrt.dll" { print $NF }')
    for function in $imports; do
        version=$(first_windows "$function")
        if [ "$(printf '%s\n%s\n' "$newest" "$version" | sort -V | tail -n 1)" != "$newest" ]; then
            newest=$version newest_import=$function newest_module=$(basename "$module")
        fi
    done
done
echo "newest import from Windows: ${newest_import:-none newer than Windows 2000}${newest_module:+ ($newest_module)}, NT $newest"
if [ "$(printf '%s\n6.0\n' "$newest" | sort -V | tail -n 1)" = 6.0 ]; then
    echo "ok: nothing imported needs more than the header's 6.0 (Vista)"
else
    echo "MISSING: $newest_module imports $newest_import, which needs NT $newest: more than the header's 6.0 says"
    fail=1
fi
exit $fail
