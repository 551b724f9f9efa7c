"""Runs a terminal program in an isolated tmux server and reads its screen.

A TmuxSession starts its own tmux server (own socket directory, own
configuration, no status line) with one pane of the given size, runs the
command there in the given directory and environment, sends it keys and reads
back the pane as characters and PC colour numbers. The command's exit code and
`stty -a` from just before and just after it are recorded; the pane then stays
open, so the program's last screen can still be read. A wait for the screen
fails at once when the command has ended and its last screen does not show
what was waited for. Closing the session always kills the server.

    with TmuxSession(["./kartoteka"], cwd=book_dir) as session:
        session.wait_for_text("Vyber")
        session.send_keys("5")
        assert session.wait_for_exit() == 0

Python 3 standard library only.
"""

import os
import re
import shlex
import shutil
import subprocess
import tempfile
import time

# ---- Colours ----------------------------------------------------------------

# PC colour number for each ANSI colour index 0-15 (ANSI: 1 red, 4 blue; PC:
# 1 blue, 4 red; 3 yellow is the PC's brown).
PC_FROM_ANSI = [0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15]

_ESCAPE = re.compile(r"\x1b(?:\[([0-9;:?]*)([@-~])|\][^\x07\x1b]*(?:\x07|\x1b\\)|.)")


class _Pen:
    """The SGR state along a capture: foreground index and bold."""

    def __init__(self):
        self.foreground = None  # ANSI index 0-255, None for the default
        self.bold = False

    def apply(self, parameters):
        values = [int(p) if p else 0 for p in parameters.replace(":", ";").split(";")]
        i = 0
        while i < len(values):
            value = values[i]
            if value == 0:
                self.foreground, self.bold = None, False
            elif value == 1:
                self.bold = True
            elif value == 22:
                self.bold = False
            elif 30 <= value <= 37:
                self.foreground = value - 30
            elif value == 39:
                self.foreground = None
            elif 90 <= value <= 97:
                self.foreground = value - 90 + 8
            elif value in (38, 48):
                colour, used = _extended_colour(values[i + 1:])
                if value == 38:
                    self.foreground = colour
                i += used
            i += 1

    def pc_colour(self):
        """PC colour 0-15 of the pen; None for the default or other colours."""
        index = self.foreground
        if index is None or index > 15:
            return None
        if self.bold and index < 8:
            index += 8
        return PC_FROM_ANSI[index]


def _extended_colour(rest):
    """The colour after 38 or 48 and how many values it used."""
    if len(rest) >= 2 and rest[0] == 5:
        return rest[1], 2
    if len(rest) >= 4 and rest[0] == 2:
        return None, 4
    return None, len(rest)


# ---- Screens ----------------------------------------------------------------


class Screen:
    """The pane as text rows and PC foreground colours (None: default)."""

    def __init__(self, rows, colours):
        self.rows = rows
        self.colours = colours

    def row(self, number):
        """Row `number`, counted from 1 as the PC counts."""
        return self.rows[number - 1]

    def colour_at(self, column, row):
        """PC colour of the cell at column, row (both from 1)."""
        return self.colours[row - 1][column - 1]

    def find(self, text):
        """(column, row) from 1 of the first place `text` stands, or None."""
        for number, line in enumerate(self.rows, start=1):
            at = line.find(text)
            if at >= 0:
                return at + 1, number
        return None

    def __contains__(self, text):
        return self.find(text) is not None

    def __str__(self):
        return "\n".join(line.rstrip() for line in self.rows)


def parse_capture(text, width, height):
    """Turns `tmux capture-pane -p -e` output into a Screen.

    tmux writes a colour code only where the colour changes, and the state
    runs on from line to line, so the pen is carried along the whole capture.
    """
    pen = _Pen()
    rows, colours = [], []
    for line in text.split("\n")[:height]:
        cells, cell_colours = [], []
        at = 0
        while at < len(line):
            if line[at] == "\x1b":
                match = _ESCAPE.match(line, at)
                if match is None:
                    at += 1
                    continue
                if match.group(2) == "m":
                    pen.apply(match.group(1))
                at = match.end()
                continue
            cells.append(line[at])
            cell_colours.append(pen.pc_colour())
            at += 1
        missing = width - len(cells)
        rows.append(("".join(cells) + " " * missing)[:width])
        colours.append((cell_colours + [pen.pc_colour()] * missing)[:width])
    while len(rows) < height:
        rows.append(" " * width)
        colours.append([None] * width)
    return Screen(rows, colours)


# ---- Sessions ---------------------------------------------------------------


class TmuxSession:
    """One program in one pane of a tmux server of its own."""

    def __init__(self, command, cwd=None, env=None, width=80, height=25,
                 terminal="tmux-256color", after_exit="", before_start=""):
        """`command`: argument list; `env`: variables added for it;
        `terminal`: the pane's TERM; `after_exit`: shell text run in the pane
        after the program ended; `before_start`: shell text run in the pane
        before the program starts."""
        self.width = width
        self.height = height
        self.directory = tempfile.mkdtemp(prefix="tmux-harness-")
        self._status_file = os.path.join(self.directory, "exit-status")
        # Written once the pane's shell has run `after_exit` too: from then on
        # the screen no longer changes.
        self._settled_file = os.path.join(self.directory, "settled")
        self._tmux_env = {k: v for k, v in os.environ.items() if not k.startswith("TMUX")}
        self._tmux_env.update(TMUX_TMPDIR=self.directory, LANG="C.UTF-8", LC_ALL="C.UTF-8")
        self._config = os.path.join(self.directory, "tmux.conf")
        with open(self._config, "w") as config:
            config.write(
                "set -g status off\n"
                f"set -g default-terminal {terminal}\n"
                "set -g escape-time 0\n"
                "set -g history-limit 0\n"
                "set -g remain-on-exit on\n")
        script = os.path.join(self.directory, "run.sh")
        with open(script, "w") as run:
            run.write(self._wrapper(command, cwd or os.getcwd(), env or {}, after_exit, before_start))
        try:
            self._tmux("new-session", "-d", "-s", "harness", "-x", str(width), "-y", str(height),
                       f"sh {shlex.quote(script)}")
        except BaseException:
            self.close()
            raise

    def _wrapper(self, command, cwd, env, after_exit, before_start):
        assignments = " ".join(shlex.quote(f"{k}={v}") for k, v in env.items())
        program = " ".join(shlex.quote(part) for part in command)
        status = shlex.quote(self._status_file)
        return (
            # Ends the server should the harness itself be killed.
            f"(while kill -0 {os.getpid()} 2>/dev/null; do sleep 1; done; tmux kill-server;"
            f" rm -rf {shlex.quote(self.directory)})"
            " </dev/null >/dev/null 2>&1 &\n"
            f"cd {shlex.quote(cwd)} || exit 1\n"
            # As a user's shell runs it: the program in a process group of
            # its own, in the terminal's foreground, so that a Ctrl-C there
            # interrupts the program and not this script.
            "set -m\n"
            f"{before_start}\n"
            f"stty -a > {shlex.quote(self.path('stty-before'))}\n"
            f"env {assignments} {program}\n"
            "code=$?\n"
            f"stty -a > {shlex.quote(self.path('stty-after'))}\n"
            f"echo $code > {status}.new && mv {status}.new {status}\n"
            f"{after_exit}\n"
            f": > {shlex.quote(self._settled_file)}\n"
            # Keeps the pane, and with it the last screen, until the end.
            "exec sleep 100000\n")

    def _tmux(self, *arguments):
        result = subprocess.run(
            ["tmux", "-u", "-L", "harness", "-f", self._config, *arguments],
            env=self._tmux_env, capture_output=True, text=True, timeout=30)
        if result.returncode != 0:
            raise RuntimeError(f"tmux {' '.join(arguments)}: {result.stderr.strip()}")
        return result.stdout

    def path(self, name):
        """A file in the session's own directory."""
        return os.path.join(self.directory, name)

    # ---- Keys ----

    def send_keys(self, *keys):
        """Sends tmux key names: "F7", "M-n", "Escape", "C-c", "Enter", "a"."""
        self._tmux("send-keys", "-t", "harness", *keys)

    def send_text(self, text):
        """Sends text literally, as typed (UTF-8)."""
        self._tmux("send-keys", "-t", "harness", "-l", text)

    # ---- Screen ----

    def capture(self):
        text = self._tmux("capture-pane", "-p", "-e", "-t", "harness")
        return parse_capture(text, self.width, self.height)

    def display(self, format_text):
        """A tmux format of the pane, e.g. "#{cursor_flag}", "#{alternate_on}"."""
        return self._tmux("display-message", "-p", "-t", "harness", format_text).strip()

    def wait_for(self, condition, timeout=10, what="the screen"):
        """Waits until condition(screen) is true; returns that screen. Fails
        at once when the command has ended without its last screen showing it."""
        deadline = time.monotonic() + timeout
        while True:
            # Known before the capture, so that the capture is the last screen.
            settled = self.has_ended()
            screen = self.capture()
            if condition(screen):
                return screen
            if settled:
                raise AssertionError(f"the command ended with exit code {self.exit_code()} before "
                                     f"{what} showed; its last screen:\n{str(screen).rstrip()}")
            if time.monotonic() > deadline:
                raise AssertionError(f"timed out waiting for {what}; the screen:\n{screen}")
            time.sleep(0.03)

    def wait_for_text(self, text, timeout=10):
        return self.wait_for(lambda screen: text in screen, timeout, repr(text))

    def resize(self, width, height):
        self._tmux("resize-window", "-t", "harness", "-x", str(width), "-y", str(height))
        self.width, self.height = width, height

    # ---- End ----

    def exit_code(self):
        """The command's exit code, or None while it runs."""
        try:
            with open(self._status_file) as status:
                return int(status.read().strip())
        except FileNotFoundError:
            return None

    def has_ended(self):
        """True once the command has ended and what runs after it is done."""
        return os.path.exists(self._settled_file)

    def wait_for_exit(self, timeout=10):
        deadline = time.monotonic() + timeout
        while (code := self.exit_code()) is None:
            if time.monotonic() > deadline:
                raise AssertionError(f"the command did not end; the screen:\n{self.capture()}")
            time.sleep(0.03)
        return code

    def stty(self, when):
        """`stty -a` in the pane "before" or "after" the command."""
        with open(self.path(f"stty-{when}")) as settings:
            return settings.read()

    def close(self):
        subprocess.run(["tmux", "-L", "harness", "kill-server"], env=self._tmux_env,
                       capture_output=True, timeout=30)
        shutil.rmtree(self.directory, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()
