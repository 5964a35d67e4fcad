"""Runs CI's steps side by side, as many at a time as this process may use cores.

    python3 scripts/ci-pool.py TIMES_FILE < STEPS

Each line of STEPS is `NAME :: AFTER :: COMMAND`: AFTER names the step that must have passed
first (or is empty), COMMAND runs in bash from the repository's root. Lines
starting with # are comments. The steps are started in the order given whenever a core is free
and what they follow has passed, so the longest chains go first. A step counts as one core
however many it uses at moments (a build with -j4 between single-core test runs).

Each step writes to a log of its own, build/ci/<step>.log, and runs in a process group of its
own, stopped with the run. Every step runs even when another failed (except those that follow
a failed one); at the end the log of each failed step is shown and the run fails. TIMES_FILE
gets every step's time and outcome, the core count and the whole run's time.
"""

import datetime
import json
import os
import re
import signal
import subprocess
import sys
import time
from dataclasses import dataclass
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
LOGS = ROOT / "build" / "ci"


@dataclass
class Step:
    name: str
    after: list
    command: str
    log: Path = None
    process: subprocess.Popen = None
    start: float = 0.0
    seconds: int = 0
    cpu_seconds: int = 0  # user and system time of the step and everything it waited for
    status: str = "waiting"  # then running, passed, failed or not run


def parse(text):
    steps = []
    for line in text.splitlines():
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        name, after, command = (part.strip() for part in re.split(r"\s*::\s*", line, 2))
        slug = re.sub(r"[^A-Za-z0-9.]+", "-", name).strip("-")
        steps.append(Step(name, [after] if after else [], command, LOGS / f"{slug}.log"))
    names = {s.name for s in steps}
    for s in steps:
        unknown = set(s.after) - names
        if unknown:
            sys.exit(f"error: step {s.name!r} follows unknown steps {sorted(unknown)}")
    return steps


def clock(seconds):
    return f"{seconds // 60} min {seconds % 60:02d} s"


def main():
    times_file = Path(sys.argv[1])
    steps = parse(sys.stdin.read())
    by_name = {s.name: s for s in steps}
    cores = len(os.sched_getaffinity(0))
    LOGS.mkdir(parents=True, exist_ok=True)
    run_start = time.monotonic()
    print(f"=== {len(steps)} steps, up to {cores} at a time (the cores this run may use); "
          f"logs in {LOGS.relative_to(ROOT)}/", flush=True)

    def stop_all(signum, frame):
        for s in steps:
            if s.status == "running":
                try:
                    os.killpg(s.process.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        sys.exit(f"stopped by signal {signum}")

    signal.signal(signal.SIGTERM, stop_all)
    signal.signal(signal.SIGINT, stop_all)

    while True:
        for s in steps:
            if s.status != "waiting":
                continue
            before = [by_name[a].status for a in s.after]
            if any(b in ("failed", "not run") for b in before):
                s.status = "not run"
                print(f"--- {s.name}: not run ({', '.join(s.after)} did not pass)", flush=True)
            elif all(b == "passed" for b in before) and \
                    sum(t.status == "running" for t in steps) < cores:
                s.start = time.monotonic()
                with open(s.log, "wb") as log:
                    s.process = subprocess.Popen(["bash", "-c", s.command], cwd=ROOT,
                                                 stdout=log, stderr=subprocess.STDOUT,
                                                 stdin=subprocess.DEVNULL,
                                                 start_new_session=True)
                s.status = "running"
                print(f"--- {s.name}: started ({s.command})", flush=True)
        running = [s for s in steps if s.status == "running"]
        if not running:
            break
        time.sleep(0.5)
        for s in running:
            # wait4 rather than poll: it also gives the processor time of the step's whole
            # process tree, which says what a run on fewer cores will cost.
            pid, status, usage = os.wait4(s.process.pid, os.WNOHANG)
            if pid == 0:
                continue
            code = s.process.returncode = os.waitstatus_to_exitcode(status)
            s.seconds = round(time.monotonic() - s.start)
            s.cpu_seconds = round(usage.ru_utime + usage.ru_stime)
            s.status = "passed" if code == 0 else "failed"
            print(f"=== {s.name}: {s.status} in {clock(s.seconds)} "
                  f"({clock(s.cpu_seconds)} of processor time)"
                  + ("" if code == 0 else f" (exit status {code}, log {s.log})"), flush=True)

    total = round(time.monotonic() - run_start)
    failed = [s for s in steps if s.status != "passed"]
    for s in failed:
        if s.status == "failed":
            print(f"\n=== log of the failed step {s.name} ({s.log}):", flush=True)
            sys.stdout.buffer.write(s.log.read_bytes())
    print(f"\n  {'outcome':8} {'time':>13} {'processor':>13}  step")
    for s in steps:
        print(f"  {s.status:8} {clock(s.seconds):>13} {clock(s.cpu_seconds):>13}  {s.name}")
    times = {
        "date": datetime.datetime.now(datetime.timezone.utc).isoformat(timespec="seconds"),
        "cores": cores,
        "steps": [{"name": s.name, "seconds": s.seconds, "cpu_seconds": s.cpu_seconds,
                   "status": s.status} for s in steps],
        "total_seconds": total,
        "total_cpu_seconds": sum(s.cpu_seconds for s in steps),
    }
    # Written whether or not every step passed: the documents show what did not.
    times_file.write_text(json.dumps(times, indent=1) + "\n")
    if failed:
        print(f"=== {len(failed)} of {len(steps)} steps did not pass "
              f"({clock(total)} on {cores} cores; {times_file})")
        return 1
    print(f"=== all {len(steps)} steps passed in {clock(total)} on {cores} cores ({times_file})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
