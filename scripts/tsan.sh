#!/usr/bin/env bash
# ThreadSanitizer run (part of scripts/test.sh, and so of CI).
# Builds Quorvex and the three simulators with -fsanitize=thread into build-tsan/ (or
# $QUORVEX_TSAN_BUILD_DIR), then runs the program against the board, printer and LIS simulators
# through a few counts, once for each way of ending it:
#   seconds  the --seconds option ends it
#   sigterm  SIGTERM while the test screen counts
#   exit     the test screen left by its Exit (Alt+X) in a window under Xvfb, then the program
#            ended by --seconds from the main menu (needs Xvfb and xdotool; skipped without them)
# Fails when ThreadSanitizer reported anything, or the program ended before its ending came, with a
# status other than 0, or not at all.
#   QUORVEX_TSAN_COUNT_SECONDS  how long to count before ending (default 40)
#   QUORVEX_TSAN_ENDINGS        which endings to run (default "seconds sigterm exit")
#   QUORVEX_TSAN_BUILD_ALL=1    builds everything else too (the benchmarks, the gallery)
#   QUORVEX_TSAN_SIMULATORS     a folder with the three simulators built already (scripts/test.sh
#                               names its sanitized build's): only the program is built here then.
#                               They stand in for the analyzer, printer and LIS; the threads
#                               watched are the program's.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/xvfb_display.sh
source scripts/xvfb_display.sh
build="${QUORVEX_TSAN_BUILD_DIR:-build-tsan}"
count=${QUORVEX_TSAN_COUNT_SECONDS:-40}
endings=${QUORVEX_TSAN_ENDINGS:-seconds sigterm exit}

# The level and debug information go in the build type's flags: in CMAKE_CXX_FLAGS they came before
# RelWithDebInfo's own "-O2 -g", which won, and every object carried full debug information.
flags="-fsanitize=thread"
level="-O1 -g1 -DNDEBUG"
bench=OFF targets=(--target Quorvex boardsim printersim lissim)
sims="${QUORVEX_TSAN_SIMULATORS:-}"
[ -n "$sims" ] && targets=(--target Quorvex)
if [ "${QUORVEX_TSAN_BUILD_ALL:-0}" = 1 ]; then bench=ON targets=(); fi
# Clang, as every build of the project (scripts/build.sh), when it is installed: it also compiles
# the instrumented code in about half gcc's time.
compiler=()
if command -v clang++ >/dev/null && command -v clang >/dev/null; then
  compiler=(-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang)
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${compiler[@]}" -DQUORVEX_BUILD_TESTS=OFF \
  -DQUORVEX_BUILD_BENCH=$bench -DQUORVEX_SANITIZE=OFF -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="$level" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$level" \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread >/dev/null
# The build runs its own generators (the skin bitmaps); their reports are not the program's.
TSAN_OPTIONS="report_bugs=0 exitcode=0" cmake --build "$build" -j"${JOBS:-$(nproc)}" "${targets[@]}"
bin="$build/bin"
sims="${sims:-$bin}"

work=$(mktemp -d)
pids=()
trap stop_all EXIT
# The font and drawing libraries are not built with ThreadSanitizer: their own locking is
# invisible to it, so what their intercepted calls (strdup, strcmp, memcpy) touch is not ours.
cat >"$work/suppressions" <<'EOS'
called_from_lib:libfontconfig.so.1
called_from_lib:libcairo.so.2
called_from_lib:libglib-2.0.so.0
called_from_lib:libgobject-2.0.so.0
called_from_lib:libpango-1.0.so.0
called_from_lib:libpangoft2-1.0.so.0
called_from_lib:libpangocairo-1.0.so.0
called_from_lib:libfreetype.so.6
called_from_lib:libharfbuzz.so.0
EOS
export TSAN_OPTIONS="halt_on_error=0 second_deadlock_stack=1 log_path=$work/tsan suppressions=$work/suppressions"

start_sim() {  # start_sim <program> <env var> [flags]: runs a simulator, exports the device it prints
  local prog="$1" var="$2" out="$work/$(basename "$1").$3.out" dev=""
  shift 3
  "$prog" "$@" >"$out" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    dev=$(grep -m1 -o '/dev/pts/[0-9]*' "$out" 2>/dev/null || true)
    [ -n "$dev" ] && break
    sleep 0.1
  done
  [ -n "$dev" ] || { echo "tsan: $(basename "$prog") did not start"; exit 1; }
  export "$var=$dev"
}

# Waits up to $2 seconds for process $1 to end; false when it is still running.
wait_end() {
  for _ in $(seq $(($2 * 10))); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}

# Ends what this script started, the last started first, and waits until each has gone, so that the
# next ending's simulators and program meet nothing of this one's (one still there after 30 s is
# killed, and that is said).
stop_all() {
  local i p
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    p=${pids[i]}
    kill "$p" 2>/dev/null || true
    if ! wait_end "$p" 30; then
      echo "tsan: process $p ($(cat "/proc/$p/comm" 2>/dev/null || true)) did not end on SIGTERM within 30 s; killed"
      kill -KILL "$p" 2>/dev/null || true
    fi
    wait "$p" 2>/dev/null || true
  done
  pids=()
}

# True while the program runs; otherwise says that it ended before its ending ($1), and fails the run.
running_before() {
  kill -0 "$qpid" 2>/dev/null && return 0
  echo "tsan: $ending: the program ended before $1 (its output: $work/quorvex.$ending.out)"
  fail=1
  return 1
}

fail=0
for ending in $endings; do
  display_args=(--offscreen)
  if [ "$ending" = exit ]; then
    if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
      echo "tsan: exit: skipped (Xvfb and xdotool are needed)"
      continue
    fi
    start_xvfb "$work" || { fail=1; continue; }
    display_args=(--sdl)
  fi
  start_sim "$sims/boardsim" QUORVEX_COM4 "$ending" --quiet --key-every 8 --count-delay 300
  start_sim "$sims/printersim" QUORVEX_COM3 "$ending"
  # On a port the system gives it, never 5100 or another that a running program may hold (the
  # README's run command has its LIS simulator on 5100); --configure writes it into Setting.ini.
  start_sim "$sims/lissim" QUORVEX_COM1 "$ending" --port 0 --serial --log "$work/lissim.log" --configure "$bin"
  extra=()
  [ "$ending" = seconds ] && extra=(--seconds "$count")
  [ "$ending" = exit ] && extra=(--seconds $((count + 30)))
  # In a session of its own (the stage's folder is its runtime folder): one program runs in a
  # session, and the run command's may be running in this one.
  XDG_RUNTIME_DIR="$work" "$bin/Quorvex" "${display_args[@]}" "${extra[@]}" >"$work/quorvex.$ending.out" 2>&1 &
  qpid=$!
  pids+=($qpid)
  case "$ending" in
    seconds)
      started=$SECONDS
      wait_end "$qpid" $((count + 60)) || { echo "tsan: seconds: the program did not end"; fail=1; }
      # Whole seconds counted from after its start: fewer than its --seconds is an early end.
      [ $((SECONDS - started)) -ge "$count" ] || running_before "its --seconds $count" || true ;;
    sigterm)
      sleep "$count"
      if running_before "its SIGTERM"; then
        kill -TERM "$qpid"
        wait_end "$qpid" 60 || { echo "tsan: sigterm: the program did not end"; fail=1; }
      fi ;;
    exit)
      # Boxes (the soak reminder, say) are answered with Return while it counts.
      for _ in $(seq "$count"); do sleep 1; xdotool search --name Quorvex key Return >/dev/null 2>&1 || true; done
      if running_before "its Exit"; then
        xdotool search --name Quorvex key alt+x >/dev/null 2>&1 || true
        # From the main menu the program ends by --seconds.
        wait_end "$qpid" 90 || { echo "tsan: exit: the program did not end"; fail=1; }
      fi
      unset DISPLAY ;;
    *) echo "tsan: unknown ending $ending"; fail=1 ;;
  esac
  # Each ending ends the program in order: any other status (a crash, a sanitizer's own) fails it.
  if ! kill -0 "$qpid" 2>/dev/null; then
    status=0
    wait "$qpid" || status=$?
    [ "$status" = 0 ] || { echo "tsan: $ending: the program ended with status $status (its output: $work/quorvex.$ending.out)"; fail=1; }
  fi
  stop_all
  echo "tsan: $ending: $(sqlite3 "$bin/Vantorium.mdb" "select count(*) from Person where TestDate = date('now','localtime')" 2>/dev/null || echo '?') results stored today"
  # A count the ending cut off keeps its note: the next run names the sample at its start.
  if [ -f "$bin/CountInProgress.txt" ]; then
    echo "tsan: $ending: the count it cut off is noted for the next start ($(grep -m1 '^SampleNo=' "$bin/CountInProgress.txt" || echo 'no sample number'))"
  fi
done

reports=$(cat "$work"/tsan.* 2>/dev/null | grep -cE '^(WARNING|FATAL): ThreadSanitizer|^==[0-9]+==ERROR: ThreadSanitizer' || true)
if [ "$reports" != 0 ]; then
  echo "tsan: $reports reports:"
  cat "$work"/tsan.*
  fail=1
else
  echo "tsan: no reports"
fi
exit $fail
