#!/usr/bin/env bash
# Runs this build's bench_count and a previous release's alternately on the full store, in a
# real window under xvfb-run, and prints each figure of both with their ratio (this build's over
# the previous one's): every figure is a median over the rounds of each round's median, and the
# ratio is the median of the rounds' ratios, so that a load that comes and goes weighs on both
# alike. Each round runs the two in turn, the first of them taking turns too.
#
#   bash bench/count_against_previous.sh PREVIOUS_BENCH_COUNT [THIS_BENCH_COUNT]
#
# PREVIOUS_BENCH_COUNT is the bench_count of the previous release's build (its own program folder
# beside it, as it was built); THIS_BENCH_COUNT defaults to build/bench/bench_count.
# QUORVEX_COMPARE_ROUNDS sets the rounds (default 6), QUORVEX_BENCH_COUNTS the counts of each run
# (default 60). Run it niced on a machine as quiet as can be had; the load is printed with it.
set -u
previous=${1:?usage: count_against_previous.sh PREVIOUS_BENCH_COUNT [THIS_BENCH_COUNT]}
here=$(cd "$(dirname "$0")/.." && pwd)
current=${2:-$here/build/bench/bench_count}
rounds=${QUORVEX_COMPARE_ROUNDS:-6}
export QUORVEX_BENCH_COUNTS=${QUORVEX_BENCH_COUNTS:-60}
for b in "$previous" "$current"; do
  [ -x "$b" ] || { echo "no such benchmark: $b" >&2; exit 2; }
done
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# One run: the full store only; its figures as "name value" lines.
run() {
  local bin=$1 file=$2
  xvfb-run -a -s "-screen 0 1024x768x24" "$bin" --benchmark_filter='full_store:1' >"$file.log" 2>&1
  awk '
    /result presented \(store of 50,000/ {
      if (match($0, /median [0-9.]+ ms, p90 [0-9.]+ ms/)) { split(substr($0, RSTART, RLENGTH), a, " "); print "frame_median_ms", a[2]; print "frame_p90_ms", a[5] }
      if (match($0, /processor time median [0-9.]+/)) { split(substr($0, RSTART, RLENGTH), a, " "); print "processor_ms", a[4] }
      if (match($0, /\(window\) median [0-9.]+ ms, p90 [0-9.]+/)) { split(substr($0, RSTART, RLENGTH), a, " "); print "present_median_ms", a[3]; print "present_p90_ms", a[6] }
    }
    /result stored and handed on \(store of 50,000/ {
      if (match($0, /median [0-9.]+ ms, p90 [0-9.]+ ms/)) { split(substr($0, RSTART, RLENGTH), a, " "); print "stored_median_ms", a[2] }
    }
    /^Count, its parts/ { sub(/^Count, its parts[^:]*: /, ""); n = split($0, parts, "; ");
      for (i = 1; i <= n; ++i) { split(parts[i], kv, " median "); gsub(/ /, "_", kv[1]); sub(/ ms.*/, "", kv[2]); print "part_" kv[1] "_ms", kv[2] } }
  ' "$file.log" >"$file"
  [ -s "$file" ] || { echo "no figures from $bin (see below)" >&2; tail -20 "$file.log" >&2; }
}

for ((r = 1; r <= rounds; ++r)); do
  load=$(cut -d' ' -f1-3 /proc/loadavg)
  if ((r % 2)); then order="previous current"; else order="current previous"; fi
  for who in $order; do
    if [ "$who" = previous ]; then run "$previous" "$out/previous.$r"; else run "$current" "$out/current.$r"; fi
  done
  echo "round $r of $rounds done (load before it: $load)"
  echo "$load" >"$out/load.$r"
done

awk -v rounds="$rounds" -v dir="$out" '
  function median(list, n,   i, j, t, v) {
    for (i = 1; i <= n; ++i) v[i] = list[i]
    for (i = 2; i <= n; ++i) for (j = i; j > 1 && v[j - 1] > v[j]; --j) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  BEGIN {
    for (r = 1; r <= rounds; ++r) {
      while ((getline line < (dir "/previous." r)) > 0) { split(line, f, " "); prev[f[1], r] = f[2]; names[f[1]] = 1 }
      while ((getline line < (dir "/current." r)) > 0) { split(line, f, " "); cur[f[1], r] = f[2]; names[f[1]] = 1 }
      if ((getline line < (dir "/load." r)) > 0) { split(line, f, " "); loads = loads (r > 1 ? ", " : "") f[1] }
    }
    printf "Count on the full store in a window, this build against the previous release, %d rounds (load at each round'"'"'s start: %s)\n", rounds, loads
    printf "%-34s %12s %12s %8s\n", "figure (median of the rounds)", "previous", "this build", "ratio"
    n = split("frame_median_ms frame_p90_ms processor_ms present_median_ms present_p90_ms stored_median_ms", order, " ")
    for (k in names) if (k ~ /^part_/) order[++n] = k
    for (i = 1; i <= n; ++i) {
      k = order[i]; np = nc = nr = 0
      for (r = 1; r <= rounds; ++r) {
        if ((k, r) in prev) pv[++np] = prev[k, r]
        if ((k, r) in cur) cv[++nc] = cur[k, r]
        if ((k, r) in prev && (k, r) in cur && prev[k, r] > 0) rv[++nr] = cur[k, r] / prev[k, r]
      }
      if (!np && !nc) continue
      printf "%-34s %12s %12s %8s\n", k, np ? sprintf("%.2f", median(pv, np)) : "-", nc ? sprintf("%.2f", median(cv, nc)) : "-",
             nr ? sprintf("%.2f", median(rv, nr)) : "-"
    }
  }'
