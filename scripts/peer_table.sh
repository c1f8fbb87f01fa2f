#!/usr/bin/env bash
# Runs the peer benchmarks (Pellix against FFmpeg's peer filters, 1920x1080, one thread each) and
# prints the README's table: frames per second of each side, and the filter's own time per frame,
# which is the time per frame less that of "source only" (reading and writing the file) of the
# same side (at the same depth: the rows ending in "_10bit" against "source_only_10bit"), and how
# many times faster Pellix's filter is (above 1: faster than FFmpeg's). Medians of REPETITIONS
# runs (default 5).
# Usage: scripts/peer_table.sh [BUILD_DIR] [REPETITIONS] [extra pellix_bench options...]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
repetitions=${2:-5}
shift 2 || shift $# || true
"$dir/pellix_bench" --benchmark_filter='^peer_' --benchmark_repetitions="$repetitions" \
  --benchmark_report_aggregates_only=true --benchmark_format=csv "$@" 2>/dev/null | awk -F, '
  NR == 1 { for (i = 1; i <= NF; i++) { gsub(/"/, "", $i); column[$i] = i }; next }
  {
    name = $1; gsub(/"/, "", name)
    # One run gives peer_<filter>/<side>/real_time; repetitions give its median too, which wins.
    median = name ~ /real_time_median$/
    if (!median && name !~ /real_time$/) next
    split(name, part, "/")
    filter = substr(part[1], 6); side = part[2]
    if (!median && ((filter, side) in fromMedian)) next
    if (median) fromMedian[filter, side] = 1
    if (!(filter in seen)) { seen[filter] = 1; order[++count] = filter }
    fps[filter, side] = $column["error_occurred"] == "true" ? "" : $column["fps"]
  }
  function cell(f, s) { return fps[f, s] == "" ? "skipped" : sprintf("%.1f", fps[f, s]) }
  # The source-only row at the depth of filter f: "source_only", or "source_only_10bit" for "inflate_10bit".
  function base(f,   depth) {
    depth = match(f, /_[0-9]+bit$/) ? substr(f, RSTART) : ""
    return "source_only" depth
  }
  # Milliseconds per frame of the filter alone; "" when it cannot be told.
  function own(f, s,   b) {
    b = base(f)
    if (fps[f, s] == "" || fps[b, s] == "" || f == b) return ""
    return 1000 / fps[f, s] - 1000 / fps[b, s]
  }
  # Below 0.1 ms a frame the difference is lost in the noise of the two runs.
  function shown(ms) {
    if (ms == "") return ""
    return (ms < 0.1) ? "< 0.1" : sprintf("%.2f", ms)
  }
  function ratio(f,   p, q) {
    p = own(f, "pellix"); q = own(f, "ffmpeg")
    if (p == "" || q == "") return ""
    return (p < 0.1 || q < 0.1) ? "" : sprintf("%.2f", q / p)
  }
  END {
    print "| filter | pellix fps | ffmpeg fps | pellix ms per frame, filter only | ffmpeg ms per frame, filter only | filter speed, pellix / ffmpeg |"
    print "|---|---|---|---|---|---|"
    for (i = 1; i <= count; i++) {
      f = order[i]
      printf "| %s | %s | %s | %s | %s | %s |\n", f, cell(f, "pellix"), cell(f, "ffmpeg"), shown(own(f, "pellix")), shown(own(f, "ffmpeg")), ratio(f)
    }
  }'
