"""The Debian package as a user gets it: built by cpack from this build tree,
its control fields and contents read with dpkg-deb, unpacked with dpkg -x
into a folder of its own, and the unpacked programs run from there: the
address book in tmux to its main screen and out, the logo under Xvfb from an
empty folder, where it must find its driver and font in the unpacked data
folder.

    python3 test_package.py --cpack CPACK --config BUILD/CPackConfig.cmake \
        --version 1.0.0 --man-pages SOURCE/man --programs kartoteka logoshow
"""

import argparse
import gzip
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest


from tmux_harness import TmuxSession
from x11_session import XSession
import logoshow_e2e

OPTIONS = None
PACKAGE_NAME = "kartoteka"
DATA_FILES = ["EGAVGA.BGI", "SIMP.CHR"]
# What dpkg-shlibdeps must find: the C and C++ run-time, ncursesw and SDL2,
# and for ktk's sync helper libcurl and libxml2.
LIBRARY_PACKAGES = ["libc6", "libstdc++6", "libncursesw6", "libsdl2-2.0-0", "libcurl4", "libxml2"]
# The programs' helpers, in a folder of the package's own.
HELPERS = ["ktk-sync"]
MENU_LAST_ROW = "5 - Ukoncenie programu"
FAREWELL = "* Firma NOLBEX dakuje za pouzitie programu KARTOTEKA *"


def run(command, timeout=120, **options):
    result = subprocess.run(command, capture_output=True, timeout=timeout, **options)
    if result.returncode != 0:
        raise AssertionError(f"{' '.join(command)} ended with {result.returncode}:\n"
                             + (result.stdout + result.stderr).decode(errors="replace")[-3000:])
    return result.stdout.decode()


def setUpModule():
    global FOLDER, DEB, UNPACKED
    FOLDER = tempfile.mkdtemp(prefix="kartoteka-package-")
    # Packing into a folder of its own leaves the build tree's own package
    # files alone.
    run([OPTIONS.cpack, "-G", "DEB", "--config", OPTIONS.config, "-B", os.path.join(FOLDER, "out")],
        timeout=600)
    debs = [name for name in os.listdir(os.path.join(FOLDER, "out")) if name.endswith(".deb")]
    if len(debs) != 1:
        raise AssertionError(f"cpack made {debs}, not one .deb")
    DEB = os.path.join(FOLDER, "out", debs[0])
    UNPACKED = os.path.join(FOLDER, "root")
    run(["dpkg", "-x", DEB, UNPACKED])


def tearDownModule():
    shutil.rmtree(FOLDER, ignore_errors=True)


def control_fields():
    """The package's control file, as `dpkg-deb -I` shows it, by field name."""
    fields, name = {}, None
    for line in run(["dpkg-deb", "-I", DEB, "control"]).splitlines():
        if line.startswith(" ") and name:
            fields[name] += "\n" + line
        elif ":" in line:
            name, value = line.split(":", 1)
            fields[name] = value.strip()
    return fields


def installed(path):
    return os.path.join(UNPACKED, path)


class ControlFields(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.fields = control_fields()

    def test_name_version_section_and_file_name(self):
        architecture = run(["dpkg", "--print-architecture"]).strip()
        for name, value in [("Package", PACKAGE_NAME), ("Version", OPTIONS.version),
                            ("Section", "utils"), ("Priority", "optional"),
                            ("Architecture", architecture)]:
            self.assertEqual(self.fields.get(name), value, name)
        self.assertRegex(self.fields.get("Maintainer", ""), r"^[^<>]+ <[^<>@]+@[^<>@]+>$")
        self.assertEqual(os.path.basename(DEB), f"{PACKAGE_NAME}_{OPTIONS.version}_{architecture}.deb")

    def test_depends_on_the_libraries_the_programs_link(self):
        depends = [entry.split()[0] for entry in self.fields.get("Depends", "").split(", ")]
        for package in LIBRARY_PACKAGES:
            self.assertIn(package, depends)

    def test_description_names_every_program(self):
        summary, *body = self.fields.get("Description", "").splitlines()
        self.assertTrue(summary.strip())
        self.assertGreaterEqual(len(body), 3)
        # The programs' lines are shown as they are: one space for the field,
        # two of their own.
        named = {line.split()[0] for line in body if line.startswith("   ")}
        self.assertEqual(named, set(OPTIONS.programs))


class Contents(unittest.TestCase):

    def test_exactly_the_programs_man_pages_data_and_readme_owned_by_root(self):
        files = {}
        for line in run(["dpkg-deb", "-c", DEB]).splitlines():
            mode, owner, _size, _date, _time, path = line.split(None, 5)
            self.assertEqual(owner, "root/root", path)
            if not mode.startswith("d"):
                files[path.removeprefix("./")] = mode
        expected = {}
        for program in OPTIONS.programs:
            expected[f"usr/bin/{program}"] = "-rwxr-xr-x"
            expected[f"usr/share/man/man1/{program}.1.gz"] = "-rw-r--r--"
        for helper in HELPERS:
            expected[f"usr/libexec/{PACKAGE_NAME}/{helper}"] = "-rwxr-xr-x"
        for name in DATA_FILES:
            expected[f"usr/share/{PACKAGE_NAME}/{name}"] = "-rw-r--r--"
        expected[f"usr/share/doc/{PACKAGE_NAME}/README.md"] = "-rw-r--r--"
        expected["usr/share/bash-completion/completions/ktk"] = "-rw-r--r--"
        self.assertEqual(files, expected)

    def test_man_pages_are_the_sources_compressed(self):
        for program in OPTIONS.programs:
            with gzip.open(installed(f"usr/share/man/man1/{program}.1.gz")) as page:
                packed = page.read()
            with open(os.path.join(OPTIONS.man_pages, f"{program}.1"), "rb") as source:
                self.assertEqual(packed, source.read(), program)

    def test_programs_are_stripped_and_answer_their_version(self):
        for program in OPTIONS.programs:
            path = installed(f"usr/bin/{program}")
            sections = run(["objdump", "-h", path])
            self.assertNotIn(".debug_info", sections, program)
            out = run([path, "--version"], stdin=subprocess.DEVNULL)
            self.assertIn(OPTIONS.version, out, program)

    def test_helpers_are_stripped_and_ktk_finds_its_sync_helper(self):
        for helper in HELPERS:
            sections = run(["objdump", "-h", installed(f"usr/libexec/{PACKAGE_NAME}/{helper}")])
            self.assertNotIn(".debug_info", sections, helper)
        out = run([installed("usr/bin/ktk"), "sync", "--help"], stdin=subprocess.DEVNULL)
        self.assertIn("--url", out)


class UnpackedPrograms(unittest.TestCase):

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="kartoteka-package-run-")
        self.addCleanup(shutil.rmtree, self.folder, True)

    def test_address_book_shows_its_main_screen_and_ends_by_the_menu(self):
        with open(os.path.join(self.folder, "konfig.dtb"), "wb") as config:
            config.write(b"ADRESY.ktk\r\n\r\n1\r\n")
        with open(os.path.join(self.folder, "ADRESY.ktk"), "wb") as database:
            database.write(b"--1\r\n")
        with TmuxSession([installed("usr/bin/kartoteka")], cwd=self.folder,
                         env={"SDL_AUDIODRIVER": "dummy"}) as session:
            screen = session.wait_for(lambda s: s.row(20).rstrip() == MENU_LAST_ROW, timeout=20,
                                      what="the main screen")
            self.assertEqual(screen.row(7).rstrip(), "Meno databazy: ADRESY.ktk")
            session.send_keys("5")
            session.wait_for_text(FAREWELL, timeout=10)
            self.assertEqual(session.wait_for_exit(timeout=15), 0)

    def test_logo_from_an_empty_folder_draws_in_the_installed_font(self):
        session = XSession()
        logo = None
        try:
            logo = logoshow_e2e.Run(installed("usr/bin/logoshow"), None, [], session)
            window = window_of(session, logo)
            capture, seconds = logoshow_e2e.wait_for_drawing(session, window, logo)
            # The stroked font at size 5, not the 8 x 8 font of a missing SIMP.CHR.
            logoshow_e2e.check_logo_drawing(capture, seconds, logoshow_e2e.window_scale(capture),
                                            34, 160, 110)
            self.assertEqual(os.listdir(logo.directory), [], "the folder stays empty")
            logoshow_e2e.end_with_key(session, logo, window)
        except logoshow_e2e.Check as failure:
            self.fail(str(failure))
        finally:
            if logo:
                logo.close()
            session.close()


def window_of(session, logo):
    """The logo's window; fails at once, with its output, if it ends first."""
    deadline = time.monotonic() + logoshow_e2e.WINDOW_TIMEOUT
    while True:
        code = logo.process.poll()
        if code is not None:
            out, err = logo.process.communicate()
            raise AssertionError(f"logoshow ended with {code} before its window showed:\n"
                                 + (out + err).decode(errors="replace")[-2000:])
        try:
            return session.wait_for_window("logoshow", timeout=0.5)
        except AssertionError:
            if time.monotonic() > deadline:
                raise


def main():
    global OPTIONS
    parser = argparse.ArgumentParser()
    parser.add_argument("--cpack", required=True)
    parser.add_argument("--config", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--man-pages", required=True)
    parser.add_argument("--programs", nargs="+", required=True)
    OPTIONS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
