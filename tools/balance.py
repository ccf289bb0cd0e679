#!/usr/bin/env python3
"""Plays levels of both jobs with the bot on several seeds and prints a table per level: how many
runs cleared it, deaths, time to clear, the fighter's lowest and final health.

    tools/balance.py build-release/kezo                     # every level of both jobs, seeds 1-10
    tools/balance.py build/kezo --jobs 0 --levels 1-5 --seeds 1-3 --markdown

A death is the fighter's health reaching 0 (a revive or a restart follows); a run that has not
cleared the level within --frames counts as not cleared, and as stalled when nobody was hurt in its
last minute (the fight stood still: a fault to look into rather than a hard level). --detail adds
where the fighter lost its health: deaths and damage per wave, and the share each enemy type dealt."""
import argparse
import concurrent.futures
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def span(text):
    """'1-5,8' -> [1, 2, 3, 4, 5, 8]"""
    out = []
    for part in text.split(","):
        a, _, b = part.partition("-")
        out.extend(range(int(a), int(b or a) + 1))
    return out


def catalogue(assets):
    text = "".join(l for l in open(os.path.join(assets, "data/LevelData.json"), encoding="utf-8")
                   if not l.lstrip().startswith("//"))
    data = json.loads(text)
    return [job["myReskin_Job_Setting"]["NumberLevel"] for job in data["myReskinJob"]]


def fighter_names(assets):
    folder = os.path.join(assets, "templates/Player")
    return {os.path.splitext(f)[0] for f in os.listdir(folder) if f.endswith(".json")}


def base_name(unit):
    """'Fighter1(Clone)' or 'Fighter1#2' -> 'Fighter1'"""
    return re.split(r"[#(]", unit, maxsplit=1)[0]


def play(kezo, assets, fighters, job, level, seed, frames):
    with tempfile.TemporaryDirectory() as tmp:
        trace = os.path.join(tmp, "trace.jsonl")
        cmd = [kezo, "--headless", "--assets", assets, "--data-dir", os.path.join(tmp, "data"),
               "--job", str(job), "--level", str(level), "--bot", "--seed", str(seed),
               "--until", "level-complete", "--frames", str(frames), "--trace", trace]
        proc = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        run = {"job": job, "level": level, "seed": seed, "cleared": False, "stalled": False, "deaths": 0,
               "time": None, "lowest": None, "final": None, "exit": proc.returncode,
               "hurt_by": {}, "hurt_in_wave": {}, "deaths_in_wave": {}}
        hp = None
        points = None
        wave = 0
        swings = {}  # enemy unit -> time its latest attack began
        last_hit, end = 0.0, 0.0
        try:
            lines = open(trace, encoding="utf-8")
        except OSError:
            return run
        for line in lines:
            e = json.loads(line)
            end = e["time"]
            if e["event"] == "health":
                last_hit = e["time"]
            if e["event"] == "health" and base_name(e["unit"]) in fighters:
                hp = e["hp"] / max(e["max"], 1)
                run["lowest"] = hp if run["lowest"] is None else min(run["lowest"], hp)
                if points is not None and e["hp"] < points:
                    # Blamed on the enemy whose swing began last, within the longest attack clip.
                    recent = [(t, u) for u, t in swings.items() if e["time"] - t < 1.2]
                    who = base_name(max(recent)[1]) if recent else "other"
                    lost = points - e["hp"]
                    run["hurt_by"][who] = run["hurt_by"].get(who, 0) + lost
                    run["hurt_in_wave"][wave] = run["hurt_in_wave"].get(wave, 0) + lost
                points = e["hp"]
                if e["hp"] <= 0:
                    run["deaths"] += 1
                    run["deaths_in_wave"][wave] = run["deaths_in_wave"].get(wave, 0) + 1
            elif e["event"] == "state" and base_name(e["unit"]) not in fighters:
                if e["state"] == "ATTACK":
                    swings[e["unit"]] = e["time"]
            elif e["event"] == "wave":
                wave = e["index"] + 1
            elif e["event"] == "scene":
                points, swings = None, {}
            elif e["event"] == "level_complete":
                run["cleared"] = True
                run["time"] = e["time"]
                run["final"] = hp
        # Out of frames with nobody hurt for a minute: the fight stood still, not too hard.
        run["stalled"] = not run["cleared"] and end - last_hit > 60
        run["stalled_wave"], run["stalled_since"] = wave, last_hit
        return run


def table(runs, markdown):
    rows = {}
    for r in runs:
        rows.setdefault((r["job"], r["level"]), []).append(r)
    head = ["job", "level", "cleared", "no-death clears", "deaths", "median time s", "lowest hp", "median final hp",
            "stalled"]
    out = []
    if markdown:
        out.append("| " + " | ".join(head) + " |")
        out.append("|" + "---|" * len(head))
    else:
        out.append("  ".join(f"{h:>15}" for h in head))
    for (job, level), rs in sorted(rows.items()):
        cleared = [r for r in rs if r["cleared"]]
        clean = [r for r in cleared if r["deaths"] == 0]
        times = [r["time"] for r in cleared]
        lows = [r["lowest"] for r in rs if r["lowest"] is not None]
        finals = [r["final"] for r in cleared if r["final"] is not None]
        cells = [str(job), str(level), f"{len(cleared)}/{len(rs)}", f"{len(clean)}/{len(rs)}",
                 str(sum(r["deaths"] for r in rs)),
                 f"{statistics.median(times):.0f}" if times else "-",
                 f"{min(lows):.0%}" if lows else "-",
                 f"{statistics.median(finals):.0%}" if finals else "-",
                 str(sum(r["stalled"] for r in rs))]
        out.append("| " + " | ".join(cells) + " |" if markdown else "  ".join(f"{c:>15}" for c in cells))
    return "\n".join(out)


def detail(runs):
    """Where the fighter lost its health: per level, deaths per wave and the share of the damage
    each enemy type dealt (blamed on the enemy whose swing began last)."""
    rows = {}
    for r in runs:
        rows.setdefault((r["job"], r["level"]), []).append(r)
    out = []
    for (job, level), rs in sorted(rows.items()):
        deaths, waves, by = {}, {}, {}
        for r in rs:
            for k, v in r["deaths_in_wave"].items():
                deaths[k] = deaths.get(k, 0) + v
            for k, v in r["hurt_in_wave"].items():
                waves[k] = waves.get(k, 0) + v
            for k, v in r["hurt_by"].items():
                by[k] = by.get(k, 0) + v
        total = max(sum(by.values()), 1)
        out.append(f"job {job} level {level:>2}: deaths by wave {dict(sorted(deaths.items()))}; "
                   f"damage by wave {dict(sorted(waves.items()))}; damage by "
                   + ", ".join(f"{k} {v / total:.0%}" for k, v in sorted(by.items(), key=lambda kv: -kv[1])))
    return "\n".join(out)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("kezo", help="the program to run")
    ap.add_argument("--assets", default=os.path.join(HERE, "assets"))
    ap.add_argument("--jobs", default=None, help="jobs to play, e.g. 0 or 0-1 (default: all)")
    ap.add_argument("--levels", default=None, help="levels, e.g. 1-5 (default: every level of the job)")
    ap.add_argument("--seeds", default="1-10")
    ap.add_argument("--frames", type=int, default=60 * 60 * 8, help="frame limit of one run")
    ap.add_argument("--workers", type=int, default=os.cpu_count())
    ap.add_argument("--markdown", action="store_true")
    ap.add_argument("--detail", action="store_true", help="also say where the fighter lost its health")
    ap.add_argument("--stalled", action="store_true", help="also list the stalled runs, to replay them")
    a = ap.parse_args()
    counts = catalogue(a.assets)
    fighters = fighter_names(a.assets)
    jobs = span(a.jobs) if a.jobs else list(range(len(counts)))
    work = [(j, l, s) for j in jobs for l in (span(a.levels) if a.levels else range(1, counts[j] + 1))
            for s in span(a.seeds) if l <= counts[j]]
    with concurrent.futures.ThreadPoolExecutor(a.workers) as pool:
        runs = list(pool.map(lambda w: play(os.path.abspath(a.kezo), a.assets, fighters, *w, a.frames), work))
    print(table(runs, a.markdown))
    stalled = [r for r in runs if r["stalled"]]
    if a.stalled and stalled:
        print()
        # The commands that replay each one, for its trace or a screenshot.
        for r in stalled:
            print(f"stalled: job {r['job']} level {r['level']} seed {r['seed']}: wave {r['stalled_wave']}, "
                  f"nobody hurt after {r['stalled_since']:.0f} s "
                  f"(--job {r['job']} --level {r['level']} --seed {r['seed']})")
    if a.detail:
        print()
        print(detail(runs))
    return 0


if __name__ == "__main__":
    sys.exit(main())
