#!/usr/bin/env bash
# Installs every Debian package Quorvex needs to build, run and test. Safe to run again.
set -euo pipefail

# What each group is for is printed before anything is installed.
packages=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libcairo2-dev libpango1.0-dev libfontconfig-dev
  libsqlite3-dev sqlite3 libcups2-dev
  fonts-liberation fonts-wqy-microhei fonts-dejavu-core
  xvfb xauth poppler-utils cups-daemon
  matchbox-keyboard xdotool
  clang libclang-rt-14-dev lld
  # llvm-symbolizer for Clang 14's sanitizer runtimes (they run /usr/bin/llvm-symbolizer-14):
  # without it a sanitizer's report shows module offsets instead of file and line.
  llvm-14
)
purposes=(
  "the compilers and build tools (GCC, Clang with its sanitizer runtimes and symbolizer, CMake, Ninja)"
  "GoogleTest and Google Benchmark"
  "SDL, Cairo, Pango, fontconfig, SQLite and CUPS, which the program is built on"
  "fonts for the five languages (Liberation, WenQuanYi Micro Hei, DejaVu)"
  "Xvfb, xdotool, matchbox-keyboard and poppler-utils, for running in a window and the tests"
  "a CUPS server (cupsd), which the print tests run on a socket of their own"
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

# Prints apt's progress (read from its status lines) as one line at every tenth of each
# phase, so a first install that takes a quarter of an hour shows it is moving.
progress() {
  awk -F: '
    $1 == "dlstatus" || $1 == "pmstatus" {
      phase = $1 == "dlstatus" ? "downloading" : "installing"
      step = int($3 / 10)
      if (phase != last || step > shown) {
        printf "setup: %s %3d%%  %s\n", phase, step * 10, $4
        fflush()
        last = phase; shown = step
      }
    }'
}

if ((${#missing[@]})); then
  echo "setup: ${#missing[@]} Debian packages to install (with what they need), for:"
  printf 'setup:   %s\n' "${purposes[@]}"
  echo "setup: the packages: ${missing[*]}"
  echo "setup: on a fresh machine this takes minutes (a quarter of an hour on a slow line); progress follows"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  apt_locked() {  # runs apt-get; while another package manager holds its lock, waits (up to 10 minutes)
    local err
    err=$(mktemp)
    for _ in $(seq 120); do
      if $SUDO apt-get -o DPkg::Lock::Timeout=600 "$@" 2>"$err"; then rm -f "$err"; return 0; fi
      if ! grep -qiE 'could not get lock|unable to lock|is another process using it' "$err"; then
        cat "$err" >&2; rm -f "$err"; return 1
      fi
      echo "setup: waiting for another package manager to finish" >&2
      sleep 5
    done
    cat "$err" >&2; rm -f "$err"; return 1
  }
  echo "setup: reading the package lists (apt-get update)"
  apt_locked update -qq
  # The status lines come on apt's standard output (sudo passes no other descriptor on); the
  # filter keeps only them.
  apt_locked install -y -qq --no-install-recommends -o APT::Status-Fd=1 "${missing[@]}" | progress
  echo "setup: installed"
fi
if ! /usr/bin/llvm-symbolizer-14 --version >/dev/null 2>&1; then
  echo "setup: /usr/bin/llvm-symbolizer-14 does not run: sanitizer reports would name no file and line" >&2
  exit 1
fi
echo "setup: all packages present"
