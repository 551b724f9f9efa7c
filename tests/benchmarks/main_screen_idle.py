#!/usr/bin/env python3
"""The main screen left alone: processor time as a fraction of one core, and
the bytes sent to the terminal, while its clock runs for a few seconds.

The program runs on a pseudo-terminal of 80 x 25 in a folder with a valid
configuration. Fails when the main screen uses 1 % of a core or more, or
when it sends more than the clock's digits would need."""
import os
import pty
import select
import shutil
import sys
import tempfile
import time

MEASURE_SECONDS = 5.0


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / ticks  # utime + stime


def read_available(fd, seconds):
    """Reads whatever the program writes for `seconds`; gives the byte count."""
    total = 0
    deadline = time.monotonic() + seconds
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            return total
        ready, _, _ = select.select([fd], [], [], left)
        if ready:
            try:
                total += len(os.read(fd, 65536))
            except OSError:
                return total


def busy_core_fraction(seconds):
    """Baseline of this run: a loop that keeps one core busy, measured alike."""
    start_cpu, start = time.process_time(), time.monotonic()
    while time.monotonic() - start < seconds:
        pass
    return (time.process_time() - start_cpu) / (time.monotonic() - start)


def main():
    program = os.path.abspath(sys.argv[1])
    folder = tempfile.mkdtemp(prefix="kartoteka-idle-")
    with open(os.path.join(folder, "konfig.dtb"), "wb") as f:
        f.write(b"ADRESY.ktk\r\n\r\n1\r\n")
    with open(os.path.join(folder, "ADRESY.ktk"), "wb") as f:
        f.write(b"--1\r\n")
    env = dict(os.environ, TERM="xterm-256color", LINES="25", COLUMNS="80", SDL_AUDIODRIVER="dummy")
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(folder)
        os.execve(program, [program], env)
    try:
        import fcntl, struct, termios
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        # Start-up: two chimes (1.5 s), the main screen's chime (0.4 s).
        read_available(fd, 3.0)
        cpu_before = cpu_seconds(pid)
        start = time.monotonic()
        sent = read_available(fd, MEASURE_SECONDS)
        elapsed = time.monotonic() - start
        cpu = cpu_seconds(pid) - cpu_before
    finally:
        os.kill(pid, 15)
        os.waitpid(pid, 0)
        shutil.rmtree(folder, ignore_errors=True)

    baseline = busy_core_fraction(1.0)
    fraction = cpu / elapsed
    print(f"main screen alone for {elapsed:.1f} s: {cpu * 1000:.0f} ms of processor time")
    print(f"fraction of a core: {fraction:.4f} (a busy loop in this run: {baseline:.2f}); "
          f"ratio to the busy loop {fraction / baseline:.4f}")
    print(f"bytes sent to the terminal: {sent} ({sent / elapsed:.0f} per second)")
    # A new second changes at most the clock's 8 characters, plus cursor moves.
    ok = fraction < 0.01 and sent / elapsed < 200
    if not ok:
        print("FAILED: the idle main screen must use under 1 % of a core and send only the clock's changes")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
