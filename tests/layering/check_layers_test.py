#!/usr/bin/env python3
"""The layering check on small trees: a clean one passes, and each kind of
include that crosses a seam is reported."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

from check_layers import ALLOWED, circles

CHECK = pathlib.Path(__file__).with_name("check_layers.py")

# (file, its text, a piece of the report; None for an include that is allowed)
CASES = [
    ("addressbook/start_up.cpp", '#include "platform/console/console.h"', None),
    ("addressbook/start_up.cpp", '#include "platform/terminal/key_decoder.h"', "addressbook may not include"),
    ("addressbook/start_up.cpp", '#include "platform/console/console_internal.h"', "addressbook may not include"),
    ("addressbook/main.cpp", '#include "platform/kartoteka_wiring/kartoteka_wiring.h"', None),
    ("addressbook/start_up.cpp", '#include "platform/kartoteka_wiring/kartoteka_wiring.h"', "may not include"),
    ("addressbook/start_up.cpp", "#include <curses.h>", "only platform/terminal may include"),
    ("addressbook/start_up.cpp", "#include <unistd.h>", "may include this"),
    ("addressbook/start_up.cpp", "#include <sys/stat.h>", "may include this"),
    ("addressbook/start_up.cpp", "#include <string>", None),
    ("addressbook/start_up.cpp", '#include "console.h"', "by its path from the top"),
    ("platform/terminal/ncurses_terminal.cpp", '#include "platform/console/console.h"', "platform/terminal may not"),
    ("platform/terminal/ncurses_terminal.cpp", '#include "platform/console_interfaces/break_request.h"', None),
    ("platform/console/pc.cpp", "#include <SDL.h>", "may include this"),
    ("platform/console/console.cpp", "  #  include <poll.h>", "may include this"),
    ("platform/pc_sdl/pc_sdl.cpp", "#include <SDL.h>", None),
    ("platform/logo_devices/x11_pixels.cpp", "#include <X11/Xlib.h>", None),
    ("platform/pc_sdl/pc_sdl.cpp", "#include <X11/Xutil.h>", "only platform/logo_devices may include"),
    ("platform/dos_files/deep/inner.h", '#include "platform/console/console.h"', "platform/dos_files may not"),
    ("platform/emulated_pc/ports.cpp", '#include "platform/console/console.h"', "platform/emulated_pc may not"),
    ("ktk/commands/list_command.cpp", '#include "book_files/field_table.h"', None),
    ("ktk/commands/list_command.cpp", '#include "platform/dos_files/file_lock.h"', None),
    ("ktk/commands/list_command.cpp", '#include "platform/dos_files/dos_files_internal.h"',
     "ktk/commands may not include"),
    ("ktk/commands/list_command.cpp", '#include "platform/terminal/ncurses_terminal.h"',
     "ktk/commands may not include"),
    ("ktk/commands/list_command.cpp", '#include "addressbook/book_state.h"', "ktk/commands may not include"),
    ("ktk/commands/list_command.cpp", "#include <sys/ioctl.h>", "may include this"),
    ("ktk/formats/vcard_reader.cpp", '#include "ktk/database/stored_record.h"', None),
    ("ktk/formats/vcard_reader.cpp", '#include "ktk/database/database_reading.h"', "ktk/formats may not include"),
    ("ktk/formats/vcard_reader.cpp", '#include "ktk/sync/sync_run.h"', "ktk/formats may not include"),
    ("ktk/formats/vcard_reader.cpp", '#include "platform/http/urls.h"', "ktk/formats may not include"),
    ("ktk/database/database_appending.cpp", '#include "ktk/sync_state/sync_state.h"', "ktk/database may not"),
    ("ktk/sync/sync_plan.cpp", '#include "ktk/carddav/card_requests.h"', None),
    ("ktk/sync/sync_plan.cpp", '#include "platform/http/http_client.h"', "ktk/sync may not include"),
    ("ktk/sync/sync_plan.cpp", '#include "ktk/commands/commands.h"', "ktk/sync may not include"),
    ("ktk/commands/sync_command.cpp", '#include "ktk/sync/sync_run.h"', None),
    ("ktk/commands/list_command.cpp", '#include "ktk/sync/sync_run.h"', "ktk/commands may not include"),
    ("ktk/carddav/dav_client.cpp", '#include "platform/http/http_client.h"', None),
    ("ktk/carddav/dav_client.cpp", "#include <curl/curl.h>", "only platform/http may include"),
    ("ktk/carddav/dav_client.cpp", "#include <libxml/parser.h>", "only platform/xml may include"),
    ("platform/http/http_client.cpp", "#include <curl/curl.h>", None),
    ("platform/xml/xml_reader.cpp", "#include <libxml/parser.h>", None),
    ("platform/xml/xml_reader.cpp", "#include <curl/curl.h>", "only platform/http may include"),
    ("platform/dos_files/dos_files.cpp", "#include <libxml/tree.h>", "only platform/xml may include"),
    ("book_files/counter_text.cpp", '#include "platform/console/console.h"', "book_files may not include"),
    ("logoshow/logo_animation.cpp", '#include "platform/bgi/bgi.h"', None),
    ("logoshow/logo_animation.cpp", '#include "platform/bgi/framebuffer.h"', "logoshow may not"),
    ("logoshow/main.cpp", '#include "platform/kartoteka_wiring/kartoteka_wiring.h"', "logoshow may not"),
]


def run_check(root):
    result = subprocess.run([sys.executable, str(CHECK), "--root", str(root)],
                            capture_output=True, text=True, timeout=60)
    return result.returncode, result.stdout


class LayerCheckTest(unittest.TestCase):
    def make_tree(self, folder):
        for unit in ALLOWED:
            if not unit.endswith(".cpp"):
                (folder / unit).mkdir(parents=True, exist_ok=True)

    def test_each_include(self):
        for path, text, report in CASES:
            with self.subTest(path=path, text=text), tempfile.TemporaryDirectory() as folder:
                root = pathlib.Path(folder)
                self.make_tree(root)
                (root / path).parent.mkdir(parents=True, exist_ok=True)
                (root / path).write_text(text + "\n")
                code, output = run_check(root)
                if report is None:
                    self.assertEqual((code, output.count("\n")), (0, 1), output)
                else:
                    self.assertEqual(code, 1, output)
                    self.assertIn(f"{path}:1:", output)
                    self.assertIn(report, output)

    def test_the_table_runs_one_way(self):
        self.assertEqual(circles(ALLOWED), [])
        table = {"a": ["b/"], "b": ["c/x.h"], "c": ["a/"], "d": ["a/"]}
        self.assertEqual(circles(table), [["a", "b", "c", "a"]])
        self.assertEqual(circles({"a": ["a/"], "b": ["a/"]}), [])

    def test_a_circle_in_the_table_fails(self):
        with tempfile.TemporaryDirectory() as folder:
            root = pathlib.Path(folder)
            self.make_tree(root)
            checker = root / "check_layers.py"
            checker.write_text(CHECK.read_text().replace(
                '"ktk/text": [', '"ktk/text": ["ktk/sync/", ', 1))
            result = subprocess.run([sys.executable, str(checker), "--root", str(root)],
                                    capture_output=True, text=True, timeout=60)
            self.assertEqual(result.returncode, 1, result.stdout)
            self.assertIn("the table runs in a circle: ktk/text -> ktk/sync -> ktk/text", result.stdout)

    def test_a_missing_folder_fails(self):
        with tempfile.TemporaryDirectory() as folder:
            root = pathlib.Path(folder)
            self.make_tree(root)
            (root / "platform/console").rmdir()
            code, output = run_check(root)
            self.assertEqual(code, 1)
            self.assertIn("no such folder: platform/console", output)


if __name__ == "__main__":
    unittest.main()
