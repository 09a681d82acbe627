#!/usr/bin/env bash
# Usage: tools/own_display.sh <command> [args...]
# Runs the command on a virtual X display of its own: an Xvfb (1920x1080x24,
# GLX) that picks a free display number and is stopped when the command ends.
# Tests that inject input with XTest or read the screen back run under it, so
# they can run beside each other without sharing a pointer, focus or screen.
# The command's exit status is the script's; a display that cannot be started
# is reported as such (status 125) rather than as the command's failure.
set -uo pipefail
dir=$(mktemp -d "${TMPDIR:-/tmp}/kst_display.XXXXXX") || exit 125
xvfb=
cleanup() {
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP
mkfifo "$dir/ready"
# Xvfb writes its display number on fd 3 once it accepts connections.
Xvfb -displayfd 3 -screen 0 1920x1080x24 +extension GLX -noreset -nolisten tcp \
  3>"$dir/ready" 2>"$dir/xvfb.log" &
xvfb=$!
if ! read -r number <"$dir/ready" || [ -z "$number" ]; then
  echo "own_display.sh: the virtual display did not start:" >&2
  cat "$dir/xvfb.log" >&2
  exit 125
fi
# Nothing more is read from the folder: gone now, also when the command is
# killed outright (a test's time limit) and this script cannot clean up.
rm -rf "$dir"
# The display's own server takes no cookie; the caller's XAUTHORITY is not for it.
DISPLAY=":$number" XAUTHORITY=/dev/null "$@"
