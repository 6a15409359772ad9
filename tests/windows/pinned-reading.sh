#!/bin/sh
# Runs a Windows test program under Wine pinned to one logical processor,
# and hands it the independent reading of CPUID on that processor, taken on
# this side of Wine, in CPUIDVIEW_READING: space-separated LEAF.SUBLEAF=LINE
# entries (decimal numbers; LINE as the program writes it: EAX EBX EDX ECX).
# Usage: pinned-reading.sh WINE PROGRAM.exe [ARGUMENT...]
set -eu
reader="$(dirname "$0")/../support/cpuid-reading.sh"
# The processor this script runs on is one it may run on.
cpu=$(awk '{ print $39 }' /proc/self/stat)

reading=""
highest=0
read_leaf() {
    words=$(sh "$reader" "$cpu" "$1" "$2")
    set -- "$1" "$2" $words
    [ "$1.$2" = 0.0 ] && highest=$((0x$3))
    reading="$reading $(printf '%d.%d=%08X%08X%08X%08X' "$1" "$2" "0x$3" "0x$4" "0x$6" "0x$5")"
}
read_leaf 0 0
for leaf in 1 2 3 4 5 6 7 8; do
    read_leaf "$leaf" 0
done
# Sub-leaf 1 of the leaves that have sub-leaves, to tell a wrong ECX by.
for leaf in 4 7 11 13; do
    if [ "$leaf" -gt 8 ] && [ "$leaf" -le "$highest" ]; then
        read_leaf "$leaf" 0
    fi
    if [ "$leaf" -le "$highest" ]; then
        read_leaf "$leaf" 1
    fi
done
read_leaf $((highest + 1)) 0

echo "CPUID read by the cpuid program on processor $cpu; Wine runs there too"
CPUIDVIEW_READING="${reading# }" exec taskset -c "$cpu" "$@"
