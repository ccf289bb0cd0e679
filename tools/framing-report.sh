#!/usr/bin/env bash
# Plays every map of both jobs with the bot at 16:9 and 4:3 (with --all-shapes also 19.5:9 and
# 20:9) and prints, per run, whether the level was cleared and the share of frames the fighter and
# the engaged enemies spent in the playable part of the screen. Fails when the fighter is outside
# on more than 1 % of frames or the engaged enemies on more than 5 % in any run, or when the bot
# did not clear level 1 of a job.
#   tools/framing-report.sh KEZO_FRAMING_BINARY [ASSETS_DIR] [--all-shapes] [--seed N]
set -uo pipefail
[ $# -ge 1 ] || { echo "usage: $0 KEZO_FRAMING_BINARY [ASSETS_DIR] [--all-shapes] [--seed N]" >&2; exit 2; }
tool="$(realpath "$1")"; shift
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
assets="$here/assets"
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then assets="$1"; shift; fi
shapes=("16:9 1280x720" "4:3 1024x768")
seed=1
while [ $# -gt 0 ]; do
  case "$1" in
    --all-shapes) shapes+=("19.5:9 1560x720" "20:9 1600x720") ;;
    --seed) seed="$2"; shift ;;
    *) echo "$0: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
# job level map: the first level of each job on each of the four maps.
runs=("0 1 Street" "0 2 Yard" "0 3 Dock" "0 4 Rooftop" "1 1 Street_PG" "1 4 Yard_PG" "1 5 Dock_PG" "1 2 Rooftop_PG")
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

run_one() {
  local job="$1" level="$2" size="$3" name="$4"
  local data; data="$(mktemp -d)"
  "$tool" --headless --assets "$assets" --data-dir "$data" --job "$job" --level "$level" --size "$size" \
      --seed "$seed" --bot --until level-complete --frames 60000 >"$out/$name.log" 2>&1
  echo $? >"$out/$name.code"
  rm -rf "$data"
}

jobs_running=0
for r in "${runs[@]}"; do
  read -r job level map <<<"$r"
  for s in "${shapes[@]}"; do
    read -r shape size <<<"$s"
    run_one "$job" "$level" "$size" "job${job}-level${level}-${size}" &
    jobs_running=$((jobs_running + 1))
    if [ "$jobs_running" -ge 4 ]; then wait -n; jobs_running=$((jobs_running - 1)); fi
  done
done
wait

failed=0
printf '%-4s %-6s %-12s %-7s %-8s %-22s %s\n' job level map shape cleared fighter "engaged enemies"
for r in "${runs[@]}"; do
  read -r job level map <<<"$r"
  for s in "${shapes[@]}"; do
    read -r shape size <<<"$s"
    name="job${job}-level${level}-${size}"
    code="$(cat "$out/$name.code")"
    line="$(grep '^framing:' "$out/$name.log" | tail -1)"
    fighter="$(sed -E 's/.*fighter ([0-9.]+)% of ([0-9]+) frames.*/\1 \2/' <<<"$line")"
    enemies="$(sed -E 's/.*engaged enemies ([0-9.]+)% of ([0-9]+).*/\1 \2/' <<<"$line")"
    read -r fpct fn <<<"$fighter"; read -r epct en <<<"$enemies"
    cleared=yes; [ "$code" = 0 ] || cleared="no ($code)"
    printf '%-4s %-6s %-12s %-7s %-8s %6s%% of %-10s %6s%% of %s\n' "$job" "$level" "$map" "$shape" "$cleared" \
      "$fpct" "$fn" "$epct" "$en"
    if [ -z "$line" ]; then echo "  no report: $(tail -3 "$out/$name.log")"; failed=1; continue; fi
    awk -v f="$fpct" -v e="$epct" 'BEGIN { exit !(f >= 99 && e >= 95) }' || { echo "  below the floor (99 / 95)"; failed=1; }
    if [ "$level" = 1 ] && [ "$code" != 0 ]; then echo "  the bot did not clear level 1"; failed=1; fi
  done
done
exit $failed
