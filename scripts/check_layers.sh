#!/usr/bin/env bash
# Checks that includes only go down the floors of the tree: no folder includes a folder above it.
# Floors, bottom up (a folder may include its own floor and every floor below):
#   0 platform/ algorithm/ resources/    the layer over Linux, Zentil, the drawn resources
#   1 core/                              settings, data store, logs, layout, the look
#   2 controls/                          the skinned controls, grid and chart
#   3 analyzer/ printing/                the board link and reagents; printer drivers and reports
#   4 measurement/                       the test screen and what it opens
#   5 lis/                               the LIS link and its senders
#   6 history/ calibration/ qc/ settings/ service/
#                                        later subsystems; they open one another's screens by name
#   7 app/ tools/                        the application shell, the simulators and the gallery
# Folders on floor 6 do not include each other: they meet through the screen registry.
set -euo pipefail
cd "$(dirname "$0")/.."

# One awk reads every file (a shell and a sed forked for every file and include took minutes on a
# busy machine); files in name order, includes in the order they stand. The files are the tree's
# own, found on disk (a tree exported without .git is checked too, and so are files not yet added
# to git); only the floors' folders are read, and a build folder inside one is passed over.
floors='platform=0 algorithm=0 resources=0 core=1 controls=2 analyzer=3 printing=3 measurement=4 lis=5
        history=6 calibration=6 qc=6 settings=6 service=6 app=7 tools=7'
folders=()
for pair in $floors; do [ -d "${pair%%=*}" ] && folders+=("${pair%%=*}"); done
found=$(find "${folders[@]}" -type d -name 'build*' -prune -o -type f \
    \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cc' -o -name '*.cpp' \) -print0 |
  sort -z |
  xargs -0 -r awk -v floors="$floors" '
    BEGIN {
      n = split(floors, pairs, /[[:space:]]+/)
      for (i = 1; i <= n; i++) if (split(pairs[i], kv, "=") == 2) floor[kv[1]] = kv[2]
    }
    FNR == 1 {
      from = FILENAME; sub(/\/.*/, "", from)
      fromFloor = (from in floor) ? floor[from] : ""
    }
    fromFloor != "" && /^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*"/ {
      inc = $0; sub(/^[[:space:]]*#[[:space:]]*include[[:space:]]*"/, "", inc); sub(/".*/, "", inc)
      to = inc; sub(/\/.*/, "", to)
      if (!(to in floor)) next
      toFloor = floor[to]
      if (toFloor + 0 > fromFloor + 0 || (toFloor == 6 && fromFloor == 6 && to != from))
        printf "upward include: %s includes \"%s\" (floor %s -> %s)\n", FILENAME, inc, fromFloor, toFloor
    }')

if [ -n "$found" ]; then
  printf '%s\n' "$found"
  echo "check_layers: includes run up the floors" >&2
  exit 1
fi
echo "check_layers: every include goes down"
