#!/usr/bin/env bash
# Writes the bot's traces of level 1 of both jobs on seeds 1 to 6 into DIR, one file a run, so two
# builds can be compared run for run: tools/bot-traces.sh BINARY DIR [LEVEL] && diff -r DIR1 DIR2
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 KEZO_BINARY OUT_DIR [LEVEL]" >&2; exit 2; }
kezo="$(realpath "$1")"; out="$2"; level="${3:-1}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mkdir -p "$out"
pids=()
for job in 0 1; do
  for seed in 1 2 3 4 5 6; do
    name="job${job}-level${level}-seed${seed}"
    data="$(mktemp -d)"
    ( "$kezo" --headless --assets "$here/assets" --data-dir "$data" --job "$job" --level "$level" --bot \
        --seed "$seed" --until level-complete --frames 40000 --trace "$out/$name.jsonl" \
        >"$out/$name.log" 2>&1 || echo "exit $?" >>"$out/$name.log"; rm -rf "$data" ) &
    pids+=($!)
  done
done
for p in "${pids[@]}"; do wait "$p"; done
echo "traces in $out"
