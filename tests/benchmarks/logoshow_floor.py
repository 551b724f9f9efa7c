#!/usr/bin/env python3
"""logoshow left running in a window of a private X server (Xvfb): the
processor time and the wake-ups (context switches) of all its threads,
beside two floors running at the same time:

- a plain sleep per step: step_sleeper, which sleeps to the end of each of
  the logo's steps (37.494 ms) and does nothing else;
- a sleep and one request per step: step_sleeper --write, which also writes
  a request of the logo's size into a local socket, as the X connection is,
  to a process that waits for it (cat), as the logo's drawing of each step
  wakes the X server.

    python3 logoshow_floor.py LOGOSHOW FILES_DIR STEP_SLEEPER [SECONDS_PER_RUN]

FILES_DIR holds the built EGAVGA.BGI and SIMP.CHR. All three are measured
over the same stretches, several runs of SECONDS_PER_RUN each; the least of
the runs counts for each. Then the logo runs again under strace, which
counts its system calls over a number of steps (each step sleeps once). Prints
the figures. Fails when the logo wakes more than once a step, when it takes
more than GOAL times the processor time of a sleep and one request per step
(each with MARGIN on top for the noise of so small a figure), when a step
makes more system calls than SYSTEM_CALLS_PER_STEP, or when it ends by
itself.
"""
import glob
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

from x11_session import XSession, end_report

RUNS = 6
GOAL = 2.0
MARGIN = 1.25
# A step's system calls: the sleep, the write of the drawing and XCB's poll
# before it, and one read for events; with a margin of half a call for an
# event that comes by during the count.
SYSTEM_CALLS_PER_STEP = 4.5
# Steps after the window is there before the count starts (the window's own
# events are handled then), and the steps counted.
SETTLING_STEPS = 20
COUNTED_STEPS = 60
# Bytes of the X request that shows one step of the logo: its changed
# area as a bitmap.
REQUEST_BYTES = 600
WINDOW_TIMEOUT = 30


def threads_figures(pid):
    """Processor nanoseconds and context switches, summed over every
    thread of the process."""
    cpu = switches = 0
    for task in glob.glob(f"/proc/{pid}/task/*"):
        try:
            with open(os.path.join(task, "schedstat")) as stat:
                cpu += int(stat.read().split()[0])
            with open(os.path.join(task, "status")) as status:
                for line in status:
                    name, _, value = line.partition(":")
                    if name in ("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches"):
                        switches += int(value)
        except (OSError, ValueError, IndexError):
            pass
    return cpu, switches


def measure(processes, seconds):
    """For each process, its share of a core and its wake-ups a second over
    the same `seconds`."""
    before = [threads_figures(p.pid) for p in processes]
    start = time.monotonic()
    time.sleep(seconds)
    elapsed = time.monotonic() - start
    after = [threads_figures(p.pid) for p in processes]
    for process in processes:
        if process.poll() is not None:
            raise SystemExit(f"FAILED: {process.args[0]} ended during the measurement: {end_report(process)}")
    return [((a[0] - b[0]) / 1e9 / elapsed, (a[1] - b[1]) / elapsed) for b, a in zip(before, after)]


def stop(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def stop_traced(tracer):
    """Ends the programs that strace (a Popen) runs, then strace itself,
    which on a signal of its own would leave them running."""
    children = []
    for task in glob.glob(f"/proc/{tracer.pid}/task/*/children"):
        try:
            with open(task) as listed:
                children += [int(pid) for pid in listed.read().split()]
        except (OSError, ValueError):
            pass
    for pid in children:
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    try:
        tracer.wait(timeout=10)
    except subprocess.TimeoutExpired:
        stop(tracer)


def traced_calls(trace):
    """The names of the system calls in an strace output file, in order."""
    names = []
    try:
        with open(trace, errors="replace") as lines:
            for line in lines:
                words = line.split(None, 1)
                if len(words) == 2 and "(" in words[1] and not words[1].startswith(("<...", "+++", "---")):
                    names.append(words[1].split("(", 1)[0])
    except OSError:
        pass
    return names


def system_calls_per_step(session, folder, logoshow):
    """The logo's system calls per step over COUNTED_STEPS steps, each ended
    by its sleep, once the window's first events are handled."""
    trace = os.path.join(folder, "trace")
    logo = subprocess.Popen(["strace", "-f", "-qq", "-o", trace, logoshow], cwd=folder, env=session.environment(),
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        session.wait_for_window("logoshow", timeout=WINDOW_TIMEOUT, program=logo)
        wanted = SETTLING_STEPS + COUNTED_STEPS
        deadline = time.monotonic() + WINDOW_TIMEOUT
        while (calls := traced_calls(trace)).count("clock_nanosleep") < wanted:
            if logo.poll() is not None:
                raise SystemExit(f"FAILED: logoshow under strace ended: {end_report(logo)}")
            if time.monotonic() > deadline:
                raise SystemExit(f"FAILED: fewer than {wanted} steps within {WINDOW_TIMEOUT} s under strace")
            time.sleep(0.2)
    finally:
        stop_traced(logo)
    sleeps = [i for i, name in enumerate(calls) if name == "clock_nanosleep"]
    first, last = sleeps[SETTLING_STEPS - 1], sleeps[wanted - 1]
    return (last - first) / COUNTED_STEPS


def least(runs, which):
    """The least share of a core and the least wake-ups of process `which`."""
    return min(run[which][0] for run in runs), min(run[which][1] for run in runs)


def main():
    if len(sys.argv) < 4:
        print(__doc__)
        return 2
    logoshow, files_dir, sleeper = (os.path.abspath(a) for a in sys.argv[1:4])
    seconds = float(sys.argv[4]) if len(sys.argv) > 4 else 4.0
    folder = tempfile.mkdtemp(prefix="logoshow-floor-")
    for name in ("EGAVGA.BGI", "SIMP.CHR"):
        shutil.copy(os.path.join(files_dir, name), folder)
    session = XSession()
    processes = []
    reader = None
    try:
        logo = subprocess.Popen([logoshow], cwd=folder, env=session.environment(), stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        processes.append(logo)
        # The window is mapped once the first drawing is in it.
        session.wait_for_window("logoshow", timeout=WINDOW_TIMEOUT, program=logo)
        processes.append(subprocess.Popen([sleeper]))
        writing_end, reading_end = socket.socketpair()
        with writing_end, reading_end:
            processes.append(subprocess.Popen([sleeper, "--write", str(REQUEST_BYTES)], stdout=writing_end))
            reader = subprocess.Popen(["cat"], stdin=reading_end, stdout=subprocess.DEVNULL)
        runs = [measure(processes, seconds) for _ in range(RUNS)]
        for process in processes:
            stop(process)
        calls_per_step = system_calls_per_step(session, folder, logoshow)
    finally:
        for process in processes:
            stop(process)
        if reader is not None:
            stop(reader)
        session.close()
        shutil.rmtree(folder, ignore_errors=True)

    logo_core, logo_wakes = least(runs, 0)
    floor_core, floor_wakes = least(runs, 1)
    request_core, _ = least(runs, 2)
    wake_ratio = logo_wakes / max(floor_wakes, 1e-9)
    request_ratio = logo_core / max(request_core, 1e-9)
    print(f"logoshow under Xvfb, least of {RUNS} runs of {seconds:.0f} s: {logo_core * 100:.4f} % of a core, "
          f"{logo_wakes:.1f} wake-ups a second; floor, a sleep per step: {floor_core * 100:.4f} %, "
          f"{floor_wakes:.1f} wake-ups a second (ratio {logo_core / max(floor_core, 1e-9):.2f} processor, "
          f"{wake_ratio:.2f} wake-ups); a sleep and a request of {REQUEST_BYTES} bytes per step: "
          f"{request_core * 100:.4f} % (ratio {request_ratio:.2f}, goal {GOAL:.1f}); "
          f"{calls_per_step:.2f} system calls a step")
    failed = False
    if wake_ratio > MARGIN:
        print("FAILED: the logo wakes more than once a step")
        failed = True
    if request_ratio > GOAL * MARGIN:
        print(f"FAILED: the logo takes more than {GOAL:.0f} times the processor time of a sleep and a request "
              "per step")
        failed = True
    if calls_per_step > SYSTEM_CALLS_PER_STEP:
        print(f"FAILED: a step of the logo makes more than {SYSTEM_CALLS_PER_STEP:g} system calls")
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
