#!/bin/sh
# An independent reading of CPUID on one logical processor: Debian's cpuid
# program, pinned there with taskset, executes the instruction with code of
# its own. Prints EAX EBX ECX EDX, eight lower-case hex digits each.
# Usage: cpuid-reading.sh CPU LEAF SUBLEAF   (numbers in decimal or 0x hex)
# A missing program is an error, never an empty reading: the tests would
# then compare with nothing.
set -eu
if [ $# -ne 3 ]; then
    echo "usage: $0 CPU LEAF SUBLEAF" >&2
    exit 2
fi
for tool in taskset cpuid; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "$0: no '$tool' program to read CPUID with (scripts/install-deps.sh test installs cpuid; taskset is in util-linux)" >&2
        exit 3
    fi
done
leaf=$(printf '0x%08x' "$2")
subleaf=$(printf '0x%02x' "$3")
raw=$(taskset -c "$1" cpuid -r -1 -l "$leaf" -s "$subleaf")
hex='\([0-9a-f]\{8\}\)'
words=$(printf '%s\n' "$raw" |
    sed -n "s/^ *$leaf $subleaf: eax=0x$hex ebx=0x$hex ecx=0x$hex edx=0x$hex *\$/\1 \2 \3 \4/p")
if [ -z "$words" ] || [ "$(printf '%s\n' "$words" | wc -l)" -ne 1 ]; then
    printf '%s: cannot read leaf %s sub-leaf %s on processor %s from:\n%s\n' "$0" "$leaf" "$subleaf" "$1" "$raw" >&2
    exit 4
fi
printf '%s\n' "$words"
