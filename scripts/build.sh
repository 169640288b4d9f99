#!/usr/bin/env bash
# Configures and builds everything into build/ (or $QUORVEX_BUILD_DIR); only the targets
# QUORVEX_BUILD_TARGETS names when it is set (scripts/run.sh builds what it runs so).
# The compiler is Clang when it is installed (scripts/setup.sh installs it) and neither the
# arguments nor CC/CXX name one: every build of the project, sanitized or not, is then made by
# the same compiler, and CI's builds compile what this one does.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${QUORVEX_BUILD_DIR:-build}"
compiler=()
case " $* " in
  *" -DCMAKE_CXX_COMPILER="*) ;;
  *) if [ -z "${CXX:-}" ] && command -v clang++ >/dev/null && command -v clang >/dev/null; then
       compiler=(-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang)
     fi ;;
esac
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${QUORVEX_BUILD_TYPE:-RelWithDebInfo}" "${compiler[@]}" "$@" >/dev/null
# shellcheck disable=SC2086 # the targets are words
cmake --build "$build_dir" -j"$(nproc)" ${QUORVEX_BUILD_TARGETS:+--target $QUORVEX_BUILD_TARGETS}
