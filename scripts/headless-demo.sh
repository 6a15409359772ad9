#!/usr/bin/env bash
# Runs on a virtual screen: start the program, click Button1 as a user
# would, take a screenshot, then close the window as a window manager does.
set -euo pipefail
bin=$1
shot=$2
"$bin/cpuidview" &
program=$!
"$bin/xdrive" wait Form1
"$bin/xdrive" click Form1 213 84 # the middle of Button1
"$bin/xdrive" lines Form1 2 324 76 401 81 # the memo shows the click's lines
import -window root "$shot"
"$bin/xdrive" close Form1
wait "$program"
echo "cpuidview ran, was clicked once and closed with status $?."
echo "Screenshot: $shot"
