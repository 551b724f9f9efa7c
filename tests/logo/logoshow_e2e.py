"""End-to-end tests of the real logoshow program in a window of a private
X server (Xvfb).

    PYTHONPATH=tests/logo python3 logoshow_e2e.py LOGOSHOW FILES_DIR CASE

FILES_DIR holds the built EGAVGA.BGI and SIMP.CHR; each case copies what it
needs into a fresh directory and starts the program there.
"""

import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time
import fcntl

from x11_session import XSession, end_report, write_png

ERROR_LINE = b"BGI Error: Graphics not initialized (use InitGraph)\n"
# Colours 33 to 46 show in palette entries 1 to 14 (colour 32 is entry 0).
EGA_COLOURS = [(0, 0, 170), (0, 170, 0), (0, 170, 170), (170, 0, 0), (170, 0, 170),
               (170, 85, 0), (170, 170, 170), (85, 85, 85), (85, 85, 255), (85, 255, 85),
               (85, 255, 255), (255, 85, 85), (255, 85, 255), (255, 255, 85)]
STEP_SECONDS = 0.0375
WINDOW_TIMEOUT = 30
EXIT_TIMEOUT = 15
# Captures of the running logo before a test gives up looking for a change.
MOST_CAPTURES = 100


class Check(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Check(message)


# ---- Running the program ----

class Run:
    def __init__(self, logoshow, files_dir, files, session, **popen):
        self.directory = tempfile.mkdtemp(prefix="logoshow-e2e-")
        for name in files:
            shutil.copy(os.path.join(files_dir, name), self.directory)
        env = session.environment() if session else without_display(os.environ)
        popen.setdefault("stdin", subprocess.DEVNULL)
        popen.setdefault("stdout", subprocess.PIPE)
        popen.setdefault("stderr", subprocess.PIPE)
        self.started = time.monotonic()
        self.process = subprocess.Popen([logoshow], cwd=self.directory, env=env, **popen)

    def finish(self, timeout=EXIT_TIMEOUT):
        """Exit code and standard output once the program has ended."""
        try:
            out, self.errors = self.process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            raise Check(f"the program did not end within {timeout} s; after a kill "
                        f"{end_report(self.process)}")
        return self.process.returncode, out or b""

    def check_running(self, waiting_for):
        if self.process.poll() is not None:
            raise Check(f"{end_report(self.process)} while waiting for {waiting_for}")

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.directory, ignore_errors=True)


def without_display(environment):
    env = dict(environment)
    # Without a runtime folder either, as on a console without a desktop:
    # the display libraries then complain on stderr.
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR"):
        env.pop(name, None)
    return env


# ---- Reading the window ----

def lit_pixels(capture):
    width, height, rows = capture
    return [(x, y, rows[y][x]) for y in range(height) for x in range(width) if rows[y][x] != (0, 0, 0)]


def wait_for_drawing(session, window, run, timeout=WINDOW_TIMEOUT):
    """The first capture that shows the logo, and the seconds since the start."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        run.check_running("a drawing")
        capture = session.capture(window)
        if lit_pixels(capture):
            return capture, time.monotonic() - run.started
        time.sleep(0.05)
    raise Check(f"nothing drawn in the window within {timeout} s")


def check_logo_drawing(capture, seconds, scale, max_height, max_width, min_width):
    """One drawing of the text in one palette colour, near where it starts."""
    lit = lit_pixels(capture)
    colours = {colour for _, _, colour in lit}
    check(len(colours) == 1, f"one colour per drawing, found {sorted(colours)}")
    colour = colours.pop()
    check(colour in EGA_COLOURS, f"{colour} is not one of the palette's colours 1 to 14")
    left = min(x for x, _, _ in lit) // scale
    top = min(y for _, y, _ in lit) // scale
    width = (max(x for x, _, _ in lit) - min(x for x, _, _ in lit)) // scale + 1
    height = (max(y for _, y, _ in lit) - min(y for _, y, _ in lit)) // scale + 1
    check(height <= max_height and min_width <= width <= max_width,
          f"text of {width} x {height} pixels")
    # The text starts at (300, 200) and moves one pixel per step on each axis.
    reach = seconds / STEP_SECONDS + 8
    check(abs(left - 300) <= reach and abs(top - 200) <= reach,
          f"text at ({left}, {top}), {seconds:.2f} s after the start")
    return colour, (left, top)


def window_scale(capture):
    return max(1, capture[0] // 640)


# ---- Cases ----

def case_logo_in_palette_colours_near_start(logoshow, files_dir):
    with_session(logoshow, files_dir, ["EGAVGA.BGI", "SIMP.CHR"], logo_in_palette_colours)


def logo_in_palette_colours(session, run, window):
    capture, seconds = wait_for_drawing(session, window, run)
    scale = window_scale(capture)
    check(capture[0] == 640 * scale and capture[1] == 480 * scale, f"window {capture[0]} x {capture[1]}")
    # Captures until three colours and three places are seen: a busy machine
    # takes longer for each capture, and the logo changes its colour every
    # quarter of a second, so few captures are enough.
    colours, places, captures = set(), set(), 0
    while len(colours) < 3 or len(places) < 3:
        check(captures < MOST_CAPTURES, f"the colour cycles and the text moves: in {captures} captures over "
              f"{time.monotonic() - run.started:.1f} s seen colours {sorted(colours)} at {len(places)} places")
        run.check_running("the logo to move")
        capture = session.capture(window)
        captures += 1
        if lit_pixels(capture):
            seconds = time.monotonic() - run.started
            colour, place = check_logo_drawing(capture, seconds, scale, 34, 160, 110)
            colours.add(colour)
            places.add(place)
        time.sleep(0.1)
    if os.environ.get("LOGO_E2E_PICTURE"):
        write_png(os.environ["LOGO_E2E_PICTURE"], *capture)
    end_with_key(session, run, window)


def case_key_in_window_ends_with_0(logoshow, files_dir):
    def body(session, run, window):
        wait_for_drawing(session, window, run)
        end_with_key(session, run, window)
    with_session(logoshow, files_dir, ["EGAVGA.BGI", "SIMP.CHR"], body)


def end_with_key(session, run, window):
    session.press_key(window, "space")
    code, out = run.finish()
    check(code == 0, f"exit code {code} after a key")
    check(out == b"", f"nothing printed, got {out!r}")


def case_close_button_ends_with_0(logoshow, files_dir):
    def body(session, run, window):
        wait_for_drawing(session, window, run)
        session.close_window(window)
        code, out = run.finish()
        check(code == 0, f"exit code {code} after the close button")
    with_session(logoshow, files_dir, ["EGAVGA.BGI", "SIMP.CHR"], body)


def case_missing_font_draws_8x8_font(logoshow, files_dir):
    def body(session, run, window):
        capture, seconds = wait_for_drawing(session, window, run)
        check_logo_drawing(capture, seconds, window_scale(capture), 8, 48, 30)
        end_with_key(session, run, window)
    with_session(logoshow, files_dir, ["EGAVGA.BGI"], body)


def case_missing_driver_file_ends_with_1(logoshow, files_dir):
    session = XSession()
    try:
        expect_bgi_error(Run(logoshow, files_dir, ["SIMP.CHR"], session))
    finally:
        session.close()


def case_no_display_ends_with_1(logoshow, files_dir):
    expect_bgi_error(Run(logoshow, files_dir, ["EGAVGA.BGI", "SIMP.CHR"], None))


def expect_bgi_error(run):
    try:
        code, out = run.finish(timeout=30)
        check(code == 1, f"exit code {code}")
        check(out == ERROR_LINE, f"printed {out!r}")
        check(not run.errors, f"the libraries' own messages reach the terminal: {run.errors!r}")
    finally:
        run.close()


def case_terminal_key_stays_unread(logoshow, files_dir):
    """A key typed in the starting terminal ends the logo and is left there."""

    def body(session, run, window, master, slave, before):
        os.write(master, b"k")
        code, _ = run.finish()
        check(code == 0, f"exit code {code} after a key in the terminal")
        after = termios.tcgetattr(slave)
        check(after[3] == before[3], "the terminal's local modes are given back")
        raw = list(after)
        raw[3] &= ~(termios.ICANON | termios.ECHO)
        termios.tcsetattr(slave, termios.TCSANOW, raw)
        ready, _, _ = select.select([slave], [], [], 5)
        check(ready, "the key is no longer waiting in the terminal")
        check(os.read(slave, 16) == b"k", "the key waiting in the terminal is the one typed")

    with_terminal_session(logoshow, files_dir, body)


def case_ctrl_c_in_the_terminal_is_a_key(logoshow, files_dir):
    """Ctrl-C typed in the starting terminal is a key like any other: the logo
    ends with 0, the terminal as it was, and the key is left there."""

    def body(session, run, window, master, slave, before):
        os.write(master, b"\x03")
        code, _ = run.finish()
        check(code == 0, f"exit code {code} after Ctrl-C in the terminal")
        check(termios.tcgetattr(slave) == before, "the terminal's settings are given back")
        raw = list(before)
        raw[3] &= ~(termios.ICANON | termios.ECHO | termios.ISIG)
        termios.tcsetattr(slave, termios.TCSANOW, raw)
        check(select.select([slave], [], [], 5)[0], "Ctrl-C is no longer waiting in the terminal")
        check(os.read(slave, 16) == b"\x03", "the key waiting in the terminal is Ctrl-C")

    with_terminal_session(logoshow, files_dir, body)


def case_crash_gives_the_terminal_back(logoshow, files_dir):
    """A fault signal while the logo runs: the terminal's modes come back and
    the program ends by that signal."""

    def body(session, run, window, master, slave, before):
        check(termios.tcgetattr(slave)[3] & termios.ICANON == 0, "the logo takes the terminal's keys")
        run.process.send_signal(signal.SIGSEGV)
        code, _ = run.finish()
        check(code == -signal.SIGSEGV, f"ended with {code}, not by SIGSEGV")
        check(termios.tcgetattr(slave)[3] == before[3], "the terminal's local modes are given back")

    with_terminal_session(logoshow, files_dir, body)


def with_terminal_session(logoshow, files_dir, body):
    """The logo started on a pseudo-terminal of its own as its controlling
    terminal; `body` gets the terminal's two ends and its modes from before,
    once the logo is drawn."""
    master, slave = os.openpty()

    def take_terminal():
        os.setsid()
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    session = XSession()
    run = None
    try:
        before = termios.tcgetattr(slave)
        run = Run(logoshow, files_dir, ["EGAVGA.BGI", "SIMP.CHR"], session,
                  stdin=slave, stdout=slave, stderr=slave, preexec_fn=take_terminal)
        window = session.wait_for_window("logoshow", WINDOW_TIMEOUT, run.process)
        wait_for_drawing(session, window, run)
        body(session, run, window, master, slave, before)
    finally:
        if run:
            run.close()
        session.close()
        os.close(master)
        os.close(slave)


def with_session(logoshow, files_dir, files, body):
    session = XSession()
    run = None
    try:
        run = Run(logoshow, files_dir, files, session)
        window = session.wait_for_window("logoshow", WINDOW_TIMEOUT, run.process)
        body(session, run, window)
    finally:
        if run:
            run.close()
        session.close()


CASES = {name[len("case_"):]: function for name, function in globals().items() if name.startswith("case_")}


def main():
    if len(sys.argv) != 4 or sys.argv[3] not in CASES:
        print("usage: logoshow_e2e.py LOGOSHOW FILES_DIR CASE; cases: " + ", ".join(CASES))
        return 2
    try:
        CASES[sys.argv[3]](os.path.abspath(sys.argv[1]), sys.argv[2])
    except Check as failure:
        print(f"FAILED {sys.argv[3]}: {failure}")
        return 1
    print(f"passed {sys.argv[3]}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
