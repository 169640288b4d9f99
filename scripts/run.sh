#!/usr/bin/env bash
# Sets the machine up, builds Quorvex and starts it with the board simulator standing in for
# the analyzer, the thermal-printer simulator for the printer and the LIS simulator for the
# laboratory's system. Without a display it runs under Xvfb on a free display (watch it with a VNC
# viewer, or have the program take its own picture: `bash scripts/run.sh --screenshot shot.png
# --after 20`). Arguments are passed to the program (see docs/running.md).
set -euo pipefail
cd "$(dirname "$0")/.."
# One run a checkout: a second would reopen the first's simulator outputs and point the running
# program's LIS link at its own simulator. The lock is this script's own file, held by the run and
# everything it starts until they have ended.
exec 9<scripts/run.sh
if ! flock -n 9; then
  echo "run: another scripts/run.sh runs on this checkout; end it (its program's Exit or Ctrl-C) first" >&2
  exit 1
fi
# shellcheck source=scripts/xvfb_display.sh
source scripts/xvfb_display.sh
bash scripts/setup.sh
# Only what the run needs: the program (with the algorithm library and the skin it loads) and the
# three simulators, not the test suites and benchmarks scripts/build.sh builds by default.
if ! QUORVEX_BUILD_TARGETS="Quorvex boardsim printersim lissim" bash scripts/build.sh; then
  echo "run: the build failed (the messages above say where); nothing was started" >&2
  exit 1
fi
bin="${QUORVEX_BUILD_DIR:-build}/bin"
work="${QUORVEX_RUN_DIR:-${QUORVEX_BUILD_DIR:-build}/run}"
mkdir -p "$work"

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

start_sim() {  # start_sim <program> <env var> [flags]: runs a simulator and exports the device it prints
  local prog="$1" var="$2" name out dev="" pid
  name=$(basename "$prog")
  out="$work/$name.out"
  shift 2
  "$prog" "$@" >"$out" 2>&1 &
  pid=$!
  pids+=("$pid")
  for _ in $(seq 50); do
    dev=$(grep -m1 -o '/dev/pts/[0-9]*' "$out" 2>/dev/null || true)
    [ -n "$dev" ] && break
    kill -0 "$pid" 2>/dev/null || break  # it ended: it will print nothing more
    sleep 0.1
  done
  if [ -z "$dev" ]; then
    # What it said first says why (a flag it refused names the flag and the reason).
    echo "run: $name did not start; the first lines of $out:" >&2
    head -n 8 "$out" | sed 's/^/  /' >&2
    exit 1
  fi
  export "$var=$dev"
  echo "run: $name on $dev"
}
# words_of TEXT: sets `words` to the words of TEXT as the shell would split them, quotes kept
# together ('--profile "12:Ann Lee:F:35Y"' is two words), with nothing in it run or expanded.
words_of() {
  local split
  words=()
  if ! split=$(printf '%s' "$1" | xargs -r printf '%s\n' 2>&1); then
    echo "run: cannot take the words of \"$1\": $split" >&2
    exit 1
  fi
  [ -z "$split" ] || mapfile -t words <<<"$split"
}
# QUORVEX_BOARDSIM_ARGS passes flags to the board simulator, e.g. "--key-every 40 --profile anaemic"
# (see `build/bin/boardsim --help`); SIGUSR1 to it presses the count key once (the line below
# prints the command, with its process id).
words_of "${QUORVEX_BOARDSIM_ARGS:-}"
start_sim "$bin/boardsim" QUORVEX_COM4 "${words[@]}"
echo "run: to count a sample, press the count key: kill -USR1 ${pids[-1]}"
start_sim "$bin/printersim" QUORVEX_COM3
# The LIS simulator: Quorvex's network link is pointed at it (Setting.ini of the program folder,
# sending after each count switched on) and it takes the serial text records on a pty (COM1).
# Every message it receives goes to $work/lissim.log; QUORVEX_LISSIM_ARGS passes more flags,
# e.g. "--ack AE --condition 101", "--delay 3000" or '--profile "12:Ann Lee:F:35Y"' (see
# `build/bin/lissim --help`).
# It listens on 127.0.0.1:5100 (QUORVEX_LIS_PORT chooses another); when something else holds that
# port, run.sh says so and lets the simulator take a free one.
lis_port="${QUORVEX_LIS_PORT:-5100}"
if (exec 3<>"/dev/tcp/127.0.0.1/$lis_port") 2>/dev/null; then
  echo "run: 127.0.0.1:$lis_port is taken by another program; the LIS simulator takes a free port"
  lis_port=0
fi
words_of "${QUORVEX_LISSIM_ARGS:-}"
start_sim "$bin/lissim" QUORVEX_COM1 --port "$lis_port" --serial --log "$work/lissim.log" --serial-log "$work/lissim-serial.log" \
  --configure "$bin" "${words[@]}"

listening=$(grep -m1 -o 'listening on [0-9.:]*' "$work/lissim.out" 2>/dev/null || true)
[ -n "$listening" ] && echo "run: lissim $listening"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  start_xvfb "$work" || exit 1
  echo "run: no display found, running under Xvfb on $DISPLAY"
fi
"$bin/Quorvex" "$@"
