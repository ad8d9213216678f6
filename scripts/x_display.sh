# What the scripts that run a program in an X display of their own share; sourced, not
# run. The sourcing script defines fail <message>, and work (a scratch folder holding the
# program's program.log) and program_pid for the functions that watch a program.

# start_xvfb <dir>: starts Xvfb on a display it picks itself (its number comes through
# fd 5; its log is <dir>/xvfb.log), exports DISPLAY and sets xvfb_pid.
start_xvfb() {
  local dir=$1 display=
  rm -f "$dir/display"
  Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$dir/display" 2>"$dir/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 200); do
    display=$(cat "$dir/display" 2>/dev/null || true)
    [ -n "$display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start"
    sleep 0.05
  done
  [ -n "$display" ] || fail "Xvfb gave no display"
  export DISPLAY=:$display
}

stop_xvfb() {
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
}

# window_geometry <title> <file>: the window's xwininfo into <file>; sets width, height
# and the absolute x and y of its upper-left corner.
window_geometry() {
  xwininfo -name "$1" >"$2" 2>&1 || fail "no window titled $1"
  width=$(awk '/Width:/ {print $2}' "$2")
  height=$(awk '/Height:/ {print $2}' "$2")
  x=$(awk '/Absolute upper-left X:/ {print $4}' "$2")
  y=$(awk '/Absolute upper-left Y:/ {print $4}' "$2")
}

# wait_for_window <title> <seconds> <file>: waits for the window of $program_pid to appear
# (its xwininfo into <file>), failing if the program ends first or the time runs out.
wait_for_window() {
  local title=$1 tenths=$(($2 * 10)) file=$3
  for _ in $(seq "$tenths"); do
    xwininfo -name "$title" >"$file" 2>/dev/null && return 0
    kill -0 "$program_pid" 2>/dev/null || fail "the program ended early: $(cat "$work/program.log")"
    sleep 0.1
  done
  fail "no window titled $title after $2 s"
}

# close_and_wait <closer> <title> <seconds>: asks the window to close as a window manager
# does (WM_DELETE_WINDOW) and waits for $program_pid to end with exit code 0.
close_and_wait() {
  local closer=$1 title=$2 tenths=$(($3 * 10)) rc=
  "$closer" "$title" || fail "could not send WM_DELETE_WINDOW"
  for _ in $(seq "$tenths"); do
    if ! kill -0 "$program_pid" 2>/dev/null; then
      rc=0
      wait "$program_pid" || rc=$?
      break
    fi
    sleep 0.1
  done
  [ -n "$rc" ] || fail "still running $3 s after WM_DELETE_WINDOW"
  program_pid=
  [ "$rc" = 0 ] || fail "exit code $rc after the close: $(cat "$work/program.log")"
}

# end_program_and_display: for `trap end_program_and_display EXIT` in a script that runs a
# program under its own Xvfb: ends $program_pid if it still runs, the X server if it was
# started, and removes $work.
end_program_and_display() {
  [ -n "${program_pid:-}" ] && kill "$program_pid" 2>/dev/null || true
  [ -n "${xvfb_pid:-}" ] && stop_xvfb
  rm -rf "$work"
}
