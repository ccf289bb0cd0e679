#!/usr/bin/env bash
# The long run under AddressSanitizer and UndefinedBehaviorSanitizer: the bot plays levels 1 to N
# (default 10) of every reskin job in one process each, and the run fails on any sanitizer report
# (leaks at exit included), on a run that does not win its N levels, or on memory that grows past
# what the first level left (resident size at each later level's start against the start of
# level 2, with 10% and 32 MiB of slack).
#   tools/soak.sh [--levels N] [--jobs "0 1"] [--build DIR]     the soak, run by hand (hours)
#   tools/soak.sh --frames N [--jobs "0"]                       a short slice: N frames of level 1
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-asan"
levels=10
frames=0
jobs=""
while [ $# -gt 0 ]; do
    case "$1" in
        --levels) levels="$2"; shift 2 ;;
        --frames) frames="$2"; shift 2 ;;
        --jobs) jobs="$2"; shift 2 ;;
        --build) build="$2"; shift 2 ;;
        -h|--help) sed -n '2,9p' "$0"; exit 0 ;;
        *) echo "soak: unknown option $1" >&2; exit 2 ;;
    esac
done
if [ ! -x "$build/kezo" ] || [ "${SOAK_NO_BUILD:-0}" != 1 ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DKEZO_SANITIZE=ON -DKEZO_BENCH=OFF >/dev/null
    cmake --build "$build" -j "$(nproc)" --target kezo >/dev/null
fi
if [ -z "$jobs" ]; then
    jobs="$(python3 - "$root/assets/data/LevelData.json" <<'PY'
import json, re, sys
text = re.sub(r'^\s*//.*$', '', open(sys.argv[1]).read(), flags=re.M)
print(" ".join(str(i) for i in range(len(json.loads(text)["myReskinJob"]))))
PY
)"
fi

work="$(mktemp -d)"
# A failed run keeps its trace and output for reading what happened (the folder is named).
trap '[ "${failed:-0}" = 0 ] && rm -rf "$work"' EXIT
# A small quarantine fills during the first level, so what grows after it is the program's own.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:quarantine_size_mb=16:malloc_context_size=20"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
failed=0
for job in $jobs; do
    dir="$work/job$job"
    mkdir -p "$dir"
    args=(--headless --job "$job" --level 1 --bot --seed 1 --data-dir "$dir/data" --trace "$dir/trace.jsonl")
    if [ "$frames" -gt 0 ]; then
        args+=(--frames "$frames")
    else
        # Generous: a level takes the bot some 10,000 to 20,000 frames, retries included.
        args+=(--until "levels-won:$levels" --frames $((levels * 60000)))
    fi
    start=$(date +%s)
    "$build/kezo" "${args[@]}" >"$dir/out.txt" 2>"$dir/err.txt" &
    pid=$!
    # One resident-size sample at the start of every level after the first (its scene event).
    python3 - "$pid" "$dir/trace.jsonl" "$dir/rss.txt" <<'PY' &
import json, os, sys, time
pid, trace, out = int(sys.argv[1]), sys.argv[2], sys.argv[3]
seen, after_win, samples = 0, False, []
def rss():
    try:
        for line in open(f"/proc/{pid}/status"):
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) // 1024
    except OSError:
        return None
while os.path.exists(f"/proc/{pid}"):
    time.sleep(0.5)
    if not os.path.exists(trace):
        continue
    with open(trace) as f:
        lines = f.readlines()
    for line in lines[seen:]:
        try:
            e = json.loads(line)
        except ValueError:
            break
        seen += 1
        if e.get("event") == "level_complete":
            after_win = True
        elif e.get("event") == "scene" and after_win:
            after_win = False
            m = rss()
            if m is not None:
                samples.append((e["frame"], m))
                with open(out, "a") as o:
                    o.write(f"{e['frame']} {m}\n")
    last = rss()
    if last is not None:
        with open(out + ".last", "w") as o:
            o.write(f"{last}\n")
PY
    watcher=$!
    status=0
    wait "$pid" || status=$?
    wait "$watcher" || true
    seconds=$(( $(date +%s) - start ))
    won="$(grep -c '"event":"level_complete"' "$dir/trace.jsonl" || true)"
    report=""
    if grep -qE "ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:" "$dir/err.txt"; then
        report="a sanitizer report"
    elif [ "$status" -ne 0 ]; then
        report="exit code $status"
    fi
    growth=""
    if [ -s "$dir/rss.txt" ]; then
        growth="$(python3 - "$dir/rss.txt" <<'PY'
import sys
rows = [tuple(map(int, l.split())) for l in open(sys.argv[1]) if l.strip()]
base = rows[0][1]
limit = base * 1.10 + 32
worst = max(r[1] for r in rows)
print(f"resident {base} MiB after level 1, at most {worst} MiB later (limit {limit:.0f})" +
      (" GROWS" if worst > limit else ""))
PY
)"
    fi
    echo "soak job $job: $won levels won in $seconds s; ${report:-no sanitizer report}${growth:+; $growth}"
    if [ -n "$report" ] || [[ "$growth" == *GROWS ]]; then
        failed=1
        echo "soak job $job: trace, output and resident sizes kept in $dir"
        grep -E -A30 "ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:" "$dir/err.txt" | head -60 || true
        tail -5 "$dir/err.txt"
    fi
done
exit $failed
