#!/usr/bin/env python3
"""The main screen left alone: processor time and bytes sent to the terminal
while its clock runs, and how soon after each change of the second the new
time reaches the terminal. The floor, measured in the same run, is a plain
process that wakes once per second (second_sleeper).

    python3 main_screen_idle.py KARTOTEKA SECOND_SLEEPER [SECONDS]

The program runs on a pseudo-terminal of 80 x 25 in a folder with a valid
configuration, first without an audio device (as on a machine without
sound), then with SDL's dummy device, then with a real sound server:
PulseAudio (Debian's pulseaudio) started here on a private socket with a
null sink, its own floor being the server with no client for as long. All
processor times count every thread of the processes. Prints the figures;
fails only when the idle screen is plainly not idle (1 % of a core, 100
bytes a second, a new second shown 0.5 s late), or when the program keeps
the sound server busy (the two together above 0.1 % of a core beyond the
server's floor and the program's own without sound)."""
import glob
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

from pty_harness import PtyProgram

MENU_LAST_ROW = b"5 - Ukoncenie programu"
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


def measure_kartoteka(program, seconds, audio_driver, sound_server=None):
    """The program's share of a core, bytes per second to the terminal and
    the lateness of each new second; with `sound_server` (a SoundServer)
    also the server's share of a core meanwhile."""
    env = {"TERM": "xterm-256color", "LC_ALL": "C.UTF-8", "SDL_AUDIODRIVER": audio_driver}
    if sound_server:
        env.update(sound_server.client_environment())
    with PtyProgram([program], env=env) as running:
        running.wait_for_output(MENU_LAST_ROW, timeout=15)
        # The main screen's chime is over and its clock loop waits for a key.
        running.wait_for_quiet()
        pid = running.process.pid
        # Also a thread that ends in the measurement would take its time out
        # of the sum.
        wait_for_one_thread(running)
        watcher = OutputTimes(running)
        server_cpu = cpu_ns(sound_server.process.pid) if sound_server else 0
        sent, cpu, start = len(running.output()), cpu_ns(pid), time.monotonic()
        time.sleep(seconds)
        elapsed = time.monotonic() - start
        cpu, sent = cpu_ns(pid) - cpu, len(running.output()) - sent
        server_cpu = cpu_ns(sound_server.process.pid) - server_cpu if sound_server else 0
        watcher.stop()
        if running.process.poll() is not None:
            raise SystemExit(f"the program ended during the measurement; output ends {running.output()[-300:]!r}")
    return cpu / 1e9 / elapsed, sent / elapsed, watcher.latencies, server_cpu / 1e9 / elapsed


def thread_names(pid):
    names = []
    for path in glob.glob(f"/proc/{pid}/task/*/comm"):
        try:
            with open(path) as comm:
                names.append(comm.read().strip())
        except OSError:
            pass
    return names


def wait_for_one_thread(running, most_checks=100):
    """Waits, in checks 0.1 s apart, until the program runs on its main
    thread alone: the speaker has given its audio device back."""
    for _ in range(most_checks):
        if len(thread_names(running.process.pid)) == 1:
            return
        time.sleep(0.1)
    raise SystemExit(f"the audio device stays open after the main screen's chime: threads "
                     f"{thread_names(running.process.pid)}")


class SoundServer:
    """PulseAudio on a socket in a folder of its own, with a null sink and
    anonymous access, stopped by its process id."""

    def __init__(self, folder, most_checks=100):
        self.folder = folder
        self.socket = os.path.join(folder, "native")
        runtime = os.path.join(folder, "runtime")
        os.makedirs(runtime, mode=0o700)
        config = os.path.join(folder, "server.pa")
        with open(config, "w") as f:
            f.write("load-module module-null-sink sink_name=idle\n"
                    f"load-module module-native-protocol-unix auth-anonymous=1 socket={self.socket}\n")
        self.log_path = os.path.join(folder, "server.log")
        env = {**os.environ, "HOME": folder, "XDG_RUNTIME_DIR": runtime, "XDG_CONFIG_HOME": folder}
        pulseaudio = shutil.which("pulseaudio")
        if pulseaudio is None:
            raise SystemExit("pulseaudio is not installed (Debian's package pulseaudio)")
        with open(self.log_path, "wb") as log:
            # As root too: -n and -F give it this configuration alone.
            self.process = subprocess.Popen(
                [pulseaudio, "-n", "-F", config, "--daemonize=no", "--exit-idle-time=-1",
                 "--use-pid-file=no", "--log-target=stderr"],
                env=env, stdout=log, stderr=log)
        for _ in range(most_checks):
            if self._answers():
                return
            if self.process.poll() is not None:
                break
            time.sleep(0.1)
        self.stop()
        raise SystemExit(f"pulseaudio did not start; its log:\n{self.log()}")

    def _answers(self):
        try:
            with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as probe:
                probe.connect(self.socket)
            return True
        except OSError:
            return False

    def log(self):
        with open(self.log_path, errors="replace") as log:
            return log.read()[-2000:]

    def client_environment(self):
        return {"PULSE_SERVER": f"unix:{self.socket}"}

    def cpu_alone(self, seconds):
        """The server's share of a core with no client."""
        cpu, start = cpu_ns(self.process.pid), time.monotonic()
        time.sleep(seconds)
        return (cpu_ns(self.process.pid) - cpu) / 1e9 / (time.monotonic() - start)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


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
    server = None
    try:
        results = {}
        floor_thread = threading.Thread(target=lambda: results.update(floor=measure_floor(sleeper, seconds)))
        floor_thread.start()
        core, rate, latencies, _ = measure_kartoteka(program, seconds, "no-audio-device")
        floor_thread.join()
        core_dummy, _, _, _ = measure_kartoteka(program, seconds, "dummy")
        server = SoundServer(os.path.join(folder, "sound-server"))
        server_floor = server.cpu_alone(seconds)
        core_pulse, _, _, server_busy = measure_kartoteka(program, seconds, "pulseaudio", server)
    finally:
        if server:
            server.stop()
        os.chdir("/")
        shutil.rmtree(folder, ignore_errors=True)

    floor = results["floor"]
    worst = max(latencies) if latencies else float("nan")
    print(f"main screen alone {seconds:.0f} s: {core * 100:.4f} % of a core "
          f"(floor, one wake-up per second: {floor * 100:.4f} %, ratio {core / max(floor, 1e-9):.1f}), "
          f"{rate:.1f} B/s to the terminal, new second shown within {worst * 1000:.0f} ms "
          f"({len(latencies)} updates); with SDL's dummy audio: {core_dummy * 100:.4f} % of a core")
    together = core_pulse + server_busy
    print(f"with PulseAudio (null sink): the program {core_pulse * 100:.4f} % and the server "
          f"{server_busy * 100:.4f} % of a core, together {together * 100:.4f} %; floor: the server "
          f"with no client {server_floor * 100:.4f} %, ratio {together / max(server_floor, 1e-9):.1f}; "
          f"the server's share beside its floor {server_busy / max(server_floor, 1e-9):.1f}; the server "
          f"alone and the program without sound together {(server_floor + core) * 100:.4f} %, ratio "
          f"{together / max(server_floor + core, 1e-9):.1f}")
    plainly_busy = core >= 0.01 or rate > 100 or not latencies or worst > 0.5
    if plainly_busy:
        print("FAILED: the idle main screen must sleep between the seconds and send only the clock's changes")
    keeps_server_busy = together - server_floor - core > 0.001
    if keeps_server_busy:
        print("FAILED: the idle main screen must leave the sound server alone")
    return 1 if plainly_busy or keeps_server_busy else 0


if __name__ == "__main__":
    sys.exit(main())
