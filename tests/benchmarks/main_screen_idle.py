#!/usr/bin/env python3
"""The main screen left alone: processor time and bytes sent to the terminal
while its clock runs, and how soon after each change of the second the new
time reaches the terminal. The floor, measured in the same run, is a plain
process that wakes once per second (second_sleeper).

    python3 main_screen_idle.py KARTOTEKA SECOND_SLEEPER [SECONDS]

The program runs on a pseudo-terminal of 80 x 25 in a folder with a valid
configuration, first without an audio device (as on a machine without
sound), then with SDL's dummy device playing silence. Prints one line of
figures; fails only when the idle screen is plainly not idle (1 % of a core,
100 bytes a second, a new second shown 0.5 s late)."""
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

from pty_harness import PtyProgram

MENU_LAST_ROW = b"5 - Ukoncenie programu"
SETTLE_SECONDS = 1.5   # the main screen's chime, then the clock loop
SAMPLE_SECONDS = 0.002


def cpu_ns(pid):
    """Processor time of every thread of the process, in nanoseconds."""
    total = 0
    for path in glob.glob(f"/proc/{pid}/task/*/schedstat"):
        try:
            with open(path) as stat:
                total += int(stat.read().split()[0])
        except OSError:
            pass
    return total


class OutputTimes:
    """Watches the program's output and notes how long after the last change
    of the second (of the wall clock) each piece of it came."""

    def __init__(self, program):
        self.program = program
        self.latencies = []
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._watch, daemon=True)
        self._thread.start()

    def _watch(self):
        size = len(self.program.output())
        while not self._stop.is_set():
            time.sleep(SAMPLE_SECONDS)
            now = len(self.program.output())
            if now != size:
                size = now
                self.latencies.append(time.time() % 1.0)

    def stop(self):
        self._stop.set()
        self._thread.join()


def measure_kartoteka(program, seconds, audio_driver):
    env = {"TERM": "xterm-256color", "LC_ALL": "C.UTF-8", "SDL_AUDIODRIVER": audio_driver}
    with PtyProgram([program], env=env) as running:
        running.wait_for_output(MENU_LAST_ROW, timeout=15)
        time.sleep(SETTLE_SECONDS)
        pid = running.process.pid
        watcher = OutputTimes(running)
        sent, cpu, start = len(running.output()), cpu_ns(pid), time.monotonic()
        time.sleep(seconds)
        elapsed = time.monotonic() - start
        cpu, sent = cpu_ns(pid) - cpu, len(running.output()) - sent
        watcher.stop()
        if running.process.poll() is not None:
            raise SystemExit(f"the program ended during the measurement; output ends {running.output()[-300:]!r}")
    return cpu / 1e9 / elapsed, sent / elapsed, watcher.latencies


def measure_floor(sleeper, seconds):
    process = subprocess.Popen([sleeper])
    try:
        time.sleep(0.2)
        cpu, start = cpu_ns(process.pid), time.monotonic()
        time.sleep(seconds)
        return (cpu_ns(process.pid) - cpu) / 1e9 / (time.monotonic() - start)
    finally:
        process.kill()
        process.wait()


def main():
    program, sleeper = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 10.0
    folder = tempfile.mkdtemp(prefix="kartoteka-idle-")
    with open(os.path.join(folder, "konfig.dtb"), "wb") as f:
        f.write(b"ADRESY.ktk\r\n\r\n1\r\n")
    with open(os.path.join(folder, "ADRESY.ktk"), "wb") as f:
        f.write(b"--1\r\n")
    os.chdir(folder)
    try:
        results = {}
        floor_thread = threading.Thread(target=lambda: results.update(floor=measure_floor(sleeper, seconds)))
        floor_thread.start()
        core, rate, latencies = measure_kartoteka(program, seconds, "no-audio-device")
        floor_thread.join()
        core_audio, _, _ = measure_kartoteka(program, seconds, "dummy")
    finally:
        os.chdir("/")
        shutil.rmtree(folder, ignore_errors=True)

    floor = results["floor"]
    worst = max(latencies) if latencies else float("nan")
    print(f"main screen alone {seconds:.0f} s: {core * 100:.4f} % of a core "
          f"(floor, one wake-up per second: {floor * 100:.4f} %, ratio {core / max(floor, 1e-9):.1f}), "
          f"{rate:.1f} B/s to the terminal, new second shown within {worst * 1000:.0f} ms "
          f"({len(latencies)} updates); with an audio device playing: {core_audio * 100:.4f} % of a core")
    plainly_busy = core >= 0.01 or rate > 100 or not latencies or worst > 0.5
    if plainly_busy:
        print("FAILED: the idle main screen must sleep between the seconds and send only the clock's changes")
    return 1 if plainly_busy else 0


if __name__ == "__main__":
    sys.exit(main())
