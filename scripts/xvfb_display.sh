# Sourced by every script that starts Xvfb. start_xvfb WORKDIR starts Xvfb (800x600) on a display no
# other X server uses (Xvfb picks it and writes its number to a file: -displayfd), adds its process
# to the caller's `pids`, sets `xvfb_pid` and exports DISPLAY. When Xvfb does not come up it says so
# and returns false.
start_xvfb() {
  local work=$1
  local file="$work/xvfb.display"
  : >"$file"
  Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$file" >"$work/xvfb.out" 2>&1 &
  xvfb_pid=$!
  pids+=("$xvfb_pid")
  # It writes the number once it takes clients. On a loaded machine that can take many seconds; the
  # minute is only there for a server that hangs, and one that ends is not waited for.
  for _ in $(seq 600); do
    [ -s "$file" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -s "$file" ]; then
    echo "Xvfb did not start (its output is in $work/xvfb.out)" >&2
    return 1
  fi
  export DISPLAY=":$(head -n1 "$file")"
}
