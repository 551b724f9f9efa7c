"""The logo's window shows what the framebuffer holds: the real display
device, driven by window_pixels_helper, in a window of a private X server,
captured after every change and compared pixel for pixel with a model of
what the window must show.

    PYTHONPATH=tests/logo python3 window_pixels_e2e.py HELPER EGAVGA.BGI SCALE

SCALE 2 runs the X server's screen large enough for the window to be scaled
up twice. Each step of SCENES changes the framebuffer and shows an area of
it (or hides and maps the window again, which must bring the whole picture
back); the window must then show, in the driver's colours, the areas shown
so far and nothing else.
"""

import subprocess
import sys

from x11_session import XSession, end_report

WIDTH, HEIGHT = 640, 480
WINDOW_TIMEOUT = 30
# Captures of one step before the test gives up waiting for the window to
# show it.
MOST_CAPTURES = 20

# (name, blocks of the framebuffer (x, y, width, height, entry), the area
# shown (left, top, right, bottom) or "map again").
SCENES = [
    ("first_picture_of_two_colours", [(100, 80, 60, 30, 4)], (0, 0, WIDTH - 1, HEIGHT - 1)),
    ("area_of_one_colour", [(300, 100, 37, 13, 2)], (300, 100, 336, 112)),
    ("area_of_three_colours", [(200, 300, 20, 10, 1), (220, 300, 20, 10, 9), (240, 305, 20, 10, 14)],
     (198, 299, 261, 316)),
    ("only_the_area_shown", [(400, 50, 50, 50, 5)], (410, 60, 429, 69)),
    ("area_at_odd_edges", [(3, 400, 10, 3, 12)], (1, 399, 17, 402)),
    ("pixel_right_after_eight_of_the_background", [(48, 20, 1, 2, 6)], (40, 20, 79, 21)),
    ("two_colours_other_than_black", [(500, 300, 40, 40, 15), (505, 305, 7, 30, 3)], (500, 300, 539, 339)),
    ("whole_picture_after_mapping_again", [], "map again"),
]


class Failure(Exception):
    pass


class Helper:
    def __init__(self, program, driver, session):
        self.process = subprocess.Popen([program, driver], env=session.environment(), stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def ask(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        answer = self.process.stdout.readline()
        if not answer:
            raise Failure(f"no answer to {command!r}: {end_report(self.process)}")
        if answer.startswith("error"):
            raise Failure(f"{command!r}: {answer.strip()}")
        return answer.strip()

    def close(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def parse_palette(answer):
    return [tuple(int(v) for v in entry.split(",")) for entry in answer.split()[1:]]


def differences(capture, screen, palette, scale):
    """Where the capture differs from the model, at most a few."""
    width, height, rows = capture
    if (width, height) != (WIDTH * scale, HEIGHT * scale):
        return [f"window of {width} x {height}"]
    found = []
    for y in range(height):
        row, model = rows[y], screen[y // scale]
        for x in range(width):
            expected = palette[model[x // scale]]
            if row[x] != expected:
                found.append(f"({x}, {y}) shows {row[x]}, not {expected}")
                if len(found) == 5:
                    return found
    return found


def wait_for_picture(session, window, screen, palette, scale, name, before_capture):
    for _ in range(MOST_CAPTURES):
        before_capture()
        found = differences(session.capture(window), screen, palette, scale)
        if not found:
            return
    raise Failure(f"{name}: after {MOST_CAPTURES} captures the window still differs: " + "; ".join(found))


def run_scenes(session, helper, scale):
    palette = parse_palette(helper.ask("palette"))
    if len(palette) != 16:
        raise Failure(f"palette of {len(palette)} entries")
    framebuffer = [[0] * WIDTH for _ in range(HEIGHT)]
    screen = [[0] * WIDTH for _ in range(HEIGHT)]
    window = None
    for name, blocks, shown in SCENES:
        for x, y, w, h, entry in blocks:
            helper.ask(f"block {x} {y} {w} {h} {entry}")
            for row in range(y, y + h):
                framebuffer[row][x:x + w] = [entry] * w
        if shown == "map again":
            for action in ("windowunmap", "windowmap"):
                result = session.run("xdotool", action, "--sync", str(window))
                if result.returncode != 0:
                    raise Failure(f"xdotool {action}: {result.stderr.decode()}")
            screen = [row[:] for row in framebuffer]
        else:
            left, top, right, bottom = shown
            helper.ask(f"show {left} {top} {right} {bottom}")
            for row in range(top, bottom + 1):
                screen[row][left:right + 1] = framebuffer[row][left:right + 1]
        if window is None:
            window = session.wait_for_window("logoshow", timeout=WINDOW_TIMEOUT, program=helper.process)
        # The window is drawn again once its program handles the server's
        # news that it is mapped again.
        handle = (lambda: helper.ask("events")) if shown == "map again" else (lambda: None)
        wait_for_picture(session, window, screen, palette, scale, name, handle)


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    program, driver, scale = sys.argv[1], sys.argv[2], int(sys.argv[3])
    # The window takes at most nine tenths of the screen, in whole steps.
    session = XSession(width=2048, height=1536) if scale == 2 else XSession()
    helper = None
    try:
        helper = Helper(program, driver, session)
        run_scenes(session, helper, scale)
    except Failure as failure:
        print(f"FAILED: {failure}")
        return 1
    finally:
        if helper is not None:
            helper.close()
        session.close()
    print(f"passed at scale {scale}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
