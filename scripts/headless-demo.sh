#!/usr/bin/env bash
# Runs on a virtual screen: start the program, click Button1 as a user
# would, take a screenshot, then close the window as a window manager does.
# The places clicked and looked at are those that main_window/Unit1.form
# gives Button1 and Memo1.
set -euo pipefail
bin=$1
shot=$2
form=$(dirname "$0")/../main_window/Unit1.form
# shellcheck source=SCRIPTDIR/lib/form-layout.sh
. "$(dirname "$0")/lib/form-layout.sh"
button=$(form_control_centre "$form" Button1)
memo=$(form_memo_text "$form" Memo1)
read -r button_x button_y <<<"$button"
read -ra memo_text <<<"$memo"
"$bin/cpuidview" &
program=$!
"$bin/xdrive" wait Form1
"$bin/xdrive" click Form1 "$button_x" "$button_y"
"$bin/xdrive" lines Form1 2 "${memo_text[@]}" # the memo shows the click's lines
import -window root "$shot"
"$bin/xdrive" close Form1
wait "$program"
echo "cpuidview ran, was clicked once and closed with status $?."
echo "Screenshot: $shot"
