#!/usr/bin/env bash
# Sets the machine up, builds everything but the benchmarks and runs every test suite.
#
# By default the test suites are built and run once under AddressSanitizer and
# UndefinedBehaviorSanitizer (with the fuzz targets, which carry the sanitizers themselves, the
# program, the simulators and the gallery), then the program is built under ThreadSanitizer and
# runs against the sanitized build's simulators (scripts/tsan.sh); both with
# Clang, as scripts/build.sh builds. A third, optimised build of the same sources does not fit a
# small CI machine's time, and the sanitized run finds everything the plain one would (a build of
# one's own is scripts/build.sh, then ctest on build/). Each stage prints how long it took.
# Not compiled here: the benchmarks in bench/. They measure the optimised build, which
# scripts/build.sh makes with them; built under ThreadSanitizer, as they were, nothing ran them.
set -euo pipefail
cd "$(dirname "$0")/.."
# Each stage prints its wall time and the processor time it used (on a shared machine the latter,
# divided by the cores CI has, tells what the stage will take there).
stage() {
  local name=$1; shift
  local TIMEFORMAT="stage $name: %0R s (cpu: %0U s user, %0S s sys)"
  time "$@"
}
jobs=$(nproc)
build_dir="${QUORVEX_BUILD_DIR:-build}"
tests_tmp=""  # the suites' temporary folder, when this run makes one
held=""       # the LIS simulator this run holds 127.0.0.1:5100 with, once started
finish() {
  if [ -n "$held" ]; then kill "$held" 2>/dev/null || true; wait "$held" 2>/dev/null || true; fi
  if [ -n "$tests_tmp" ]; then rm -rf "$tests_tmp"; fi
}
trap finish EXIT
stage setup bash scripts/setup.sh
# The sanitizers' reports name file and line through Clang 14's symbolizer, which setup installs.
for var in ASAN_SYMBOLIZER_PATH UBSAN_SYMBOLIZER_PATH TSAN_SYMBOLIZER_PATH; do
  [ -n "${!var:-}" ] || export "$var=/usr/bin/llvm-symbolizer-14"
done
stage layers bash scripts/check_layers.sh
# Every relative link of the README and docs/ leads to a file and heading that are there.
stage docs bash scripts/check_docs.sh
asan_dir="${build_dir}-asan"
# -O1 is the sanitizers' usual level: much quicker to build, still quick to run. Each test suite
# runs in one process: a sanitized program's start and exit cost most of a second. Clang (which
# setup installs for the fuzz targets) compiles the sanitized code in less than half the time.
stage sanitized-build env QUORVEX_BUILD_DIR="$asan_dir" bash scripts/build.sh -DQUORVEX_SANITIZE=ON \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
  -DQUORVEX_BUILD_TESTS=ON -DQUORVEX_BUILD_BENCH=OFF -DQUORVEX_TESTS_BY_SUITE=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
# About half of the suites' time is spent waiting (pseudo-terminals, timers, files synced to
# disk), so twice as many suites as cores run at once keep the cores busy.
# The suites make and flush thousands of small stores and files in temporary folders; what a
# flush makes durable is the tests' own power-cut model, so on a memory file system with room
# to spare (more than 4 GB free) they run without waiting for the disk.
if [ -z "${TMPDIR:-}" ] && [ "$(stat -f -c %T /dev/shm 2>/dev/null || true)" = tmpfs ] &&
   [ "$(df -Pk /dev/shm | awk 'NR == 2 { print $4 }')" -gt 4194304 ]; then
  tests_tmp=$(mktemp -d /dev/shm/quorvex-tests.XXXXXX)
  # As /tmp is: the tests that run a program as another user make their folders here too.
  chmod 1777 "$tests_tmp"
fi
# The README's run command keeps its LIS simulator on 127.0.0.1:5100, and a developer may run it
# beside this one: the suites and the tsan stage run with that port held, by a LIS simulator as
# run.sh's, so that one of them taking it fails here on every run. Where another program holds the
# port already, the simulator says it cannot listen there and ends, and that program holds it. The
# port is known by what the simulator said, never by connecting to it: a connection would wait in
# the queue of a program that does not accept it.
held_out="$asan_dir/lissim-on-5100.out"
"$asan_dir/bin/lissim" --port 5100 --log /dev/null >"$held_out" 2>&1 &
held=$!
stage sanitized-tests env ${tests_tmp:+TMPDIR="$tests_tmp"} \
  ctest --test-dir "$asan_dir" --output-on-failure -j"$((jobs * 2))" --timeout 900
# The program under ThreadSanitizer, through counts and each way of ending, against the sanitized
# build's simulators: only the program is built a second time (QUORVEX_SKIP_TSAN=1 leaves the
# stage out of a developer's run).
if [ "${QUORVEX_SKIP_TSAN:-0}" != 1 ]; then
  if ! kill -0 "$held" 2>/dev/null && ! grep -q '^lissim: cannot listen' "$held_out"; then
    echo "test: the LIS simulator holding 127.0.0.1:5100 has ended ($held_out says why)"
    exit 1
  fi
  stage tsan env QUORVEX_TSAN_SIMULATORS="$asan_dir/bin" bash scripts/tsan.sh
fi
echo "stage total: ${SECONDS} s"
