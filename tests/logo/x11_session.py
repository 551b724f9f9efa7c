"""A private X server for end-to-end tests of the logo program, and what
the tests do with it: find a window, read its pixels, press a key in it, ask
it to close as a window manager's close button does.

Python standard library only; the X server is Debian's Xvfb, windows are
found and keys sent with xdotool, pixels read with xwd.
"""

import os
import select
import socket
import struct
import subprocess
import tempfile
import time
import zlib


START_TIMEOUT = 30


class XSession:
    """Xvfb on a free display number, without access control, kept as it is
    for the whole session."""

    def __init__(self, width=1024, height=768):
        read_end, write_end = os.pipe()
        self._server_errors = tempfile.TemporaryFile()
        # -noreset: by default an X server starts over each time its last
        # client leaves, and while it does (a keymap compiled afresh, long on a
        # busy machine) it drops a client that is connecting. The tests' short
        # clients (xdotool, xwd) come and go while the program starts, and the
        # program, refused, would find no display.
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-ac", "-noreset", "-nolisten", "tcp",
             "-screen", "0", f"{width}x{height}x24"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=self._server_errors)
        os.close(write_end)
        # Xvfb writes its display number once it takes connections.
        number = b""
        deadline = time.monotonic() + START_TIMEOUT
        with os.fdopen(read_end, "rb", buffering=0) as pipe:
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([pipe], [], [], left)[0]:
                    break
                chunk = pipe.read(1)
                if not chunk:
                    break
                number += chunk
        if not number.strip():
            code = self.server.poll()
            self.close()
            state = f"ended with exit code {code}" if code is not None else \
                f"gave no display number within {START_TIMEOUT} s"
            raise RuntimeError(f"Xvfb {state}; its errors end:\n{self.server_errors()}")
        self.display = ":" + number.decode().strip()

    def server_errors(self):
        """The tail of what Xvfb wrote to its standard error."""
        self._server_errors.seek(0)
        return tail(self._server_errors.read())

    def environment(self):
        env = dict(os.environ)
        env["DISPLAY"] = self.display
        env.pop("WAYLAND_DISPLAY", None)
        env.pop("SDL_VIDEODRIVER", None)
        return env

    def run(self, *command, timeout=30):
        return subprocess.run(list(command), env=self.environment(), capture_output=True,
                              timeout=timeout, check=False)

    def close(self):
        if self.server.poll() is None:
            self.server.terminate()
            try:
                self.server.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.server.kill()
                self.server.wait()
        self._server_errors.close()

    # ---- Windows ----

    def wait_for_window(self, name, timeout=30, program=None):
        """The id of the first window called exactly `name`, once mapped.
        With `program` (a Popen) the wait fails at once when it has ended."""
        deadline = time.monotonic() + timeout
        while True:
            ended = program is not None and program.poll() is not None
            found = self.run("xdotool", "search", "--onlyvisible", "--name", f"^{name}$")
            ids = found.stdout.split()
            if found.returncode == 0 and ids:
                return int(ids[0])
            if ended:
                raise AssertionError(f"no window {name!r}: {end_report(program)}")
            if self.server.poll() is not None:
                raise AssertionError(f"no window {name!r}: the X server ended with exit code "
                                     f"{self.server.returncode}; its errors end:\n{self.server_errors()}")
            if time.monotonic() > deadline:
                running = "" if program is None else "; the program is still running"
                raise AssertionError(f"no window {name!r} within {timeout} s{running}")
            time.sleep(0.1)

    def press_key(self, window, key="space"):
        self.run("xdotool", "windowfocus", "--sync", str(window))
        result = self.run("xdotool", "key", "--clearmodifiers", key)
        if result.returncode != 0:
            raise AssertionError("xdotool key failed: " + result.stderr.decode())

    def capture(self, window):
        """The window's pixels as (width, height, rows of (r, g, b))."""
        result = self.run("xwd", "-silent", "-id", str(window))
        if result.returncode != 0:
            raise AssertionError("xwd failed: " + result.stderr.decode())
        return parse_xwd(result.stdout)

    def connect(self):
        """A connection of its own to the server, set up, as a raw socket."""
        connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            connection.connect(f"/tmp/.X11-unix/X{self.display[1:]}")
            connection.sendall(struct.pack("<BxHHHHxx", ord("l"), 11, 0, 0, 0))
            setup = receive(connection, 8)
            if setup[0] != 1:
                raise AssertionError("X server refused the connection")
            receive(connection, struct.unpack_from("<H", setup, 6)[0] * 4)
        except BaseException:
            connection.close()
            raise
        return connection

    def close_window(self, window):
        """Sends WM_DELETE_WINDOW, as a window manager does for its close button."""
        with self.connect() as connection:
            protocols = intern_atom(connection, b"WM_PROTOCOLS")
            delete = intern_atom(connection, b"WM_DELETE_WINDOW")
            event = struct.pack("<BBHIIIIIII", 33, 32, 0, window, protocols, delete, 0, 0, 0, 0)
            connection.sendall(struct.pack("<BBHII", 25, 0, 11, window, 0) + event)
            # A request with a reply makes sure the event went out.
            intern_atom(connection, b"WM_PROTOCOLS")


# ---- Reports ----

def tail(data, lines=20):
    """The last lines of a program's output, as text."""
    text = data.decode(errors="replace") if isinstance(data, bytes) else (data or "")
    return "\n".join(text.rstrip("\n").split("\n")[-lines:])


def end_report(program):
    """How an ended program (a Popen) ended: its exit code and the tail of
    what it wrote to pipes it was given."""
    try:
        out, errors = program.communicate(timeout=5)
    except (subprocess.TimeoutExpired, ValueError):
        out, errors = None, None
    report = f"the program ended with exit code {program.returncode}"
    if out:
        report += f"; its output ends:\n{tail(out)}"
    if errors:
        report += f"\nits errors end:\n{tail(errors)}"
    return report


def receive(connection, size):
    data = b""
    while len(data) < size:
        chunk = connection.recv(size - len(data))
        if not chunk:
            raise AssertionError("X server closed the connection")
        data += chunk
    return data


def intern_atom(connection, name, only_if_exists=False):
    """The atom's number; with `only_if_exists`, 0 for a name the server
    does not know yet."""
    padding = (4 - len(name) % 4) % 4
    request = struct.pack("<BBHHxx", 16, int(only_if_exists), 2 + (len(name) + padding) // 4, len(name))
    connection.sendall(request + name + b"\0" * padding)
    while True:
        reply = receive(connection, 32)
        if reply[0] == 1:
            return struct.unpack_from("<I", reply, 8)[0]
        if reply[0] == 0:
            raise AssertionError(f"X error {reply[1]} on InternAtom")


# ---- Pixels ----

def parse_xwd(data):
    """Decodes an xwd dump of a 24-bit TrueColor window."""
    fields = struct.unpack_from(">25I", data, 0)
    header_size, version = fields[0], fields[1]
    if version != 7:
        raise AssertionError("not an xwd file")
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask = fields[14], fields[15], fields[16]
    colours, width, height = fields[19], fields[20], fields[21]
    if bits_per_pixel != 32:
        raise AssertionError(f"unexpected {bits_per_pixel} bits per pixel")
    offset = header_size + colours * 12
    pixel_format = ">I" if byte_order == 1 else "<I"

    def channel(value, mask):
        shift = (mask & -mask).bit_length() - 1
        return (value & mask) >> shift

    rows = []
    for y in range(height):
        start = offset + y * bytes_per_line
        row = []
        for (value,) in struct.iter_unpack(pixel_format, data[start:start + 4 * width]):
            row.append((channel(value, red_mask), channel(value, green_mask), channel(value, blue_mask)))
        rows.append(row)
    return width, height, rows


def write_png(path, width, height, rows):
    """Saves a capture as PNG, for a person to look at."""
    raw = b"".join(b"\0" + bytes(c for pixel in row for c in pixel) for row in rows)

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    with open(path, "wb") as png:
        png.write(b"\x89PNG\r\n\x1a\n")
        png.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        png.write(chunk(b"IDAT", zlib.compress(raw)))
        png.write(chunk(b"IEND", b""))
