#!/usr/bin/env python3
"""Bash's completion of ktk, as the installed script gives it: commands,
each command's options, the formats that ktk itself names in its --help,
and .ktk files for the database.

    python3 test_completion.py --script packaging/ktk.bash-completion --ktk build/bin/ktk
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import unittest

OPTIONS = None


def completions(words, cwd):
    """COMPREPLY for the command line `words`, the last one being completed."""
    script = ('source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _ktk; '
              'printf "%s\\n" "${COMPREPLY[@]}"')
    result = subprocess.run(["bash", "--norc", "-c", script, "bash", OPTIONS.script, *words], cwd=cwd,
                            capture_output=True, timeout=30)
    if result.returncode != 0:
        raise AssertionError(result.stderr.decode())
    return sorted(line for line in result.stdout.decode().splitlines() if line)


def help_choices(command, option):
    """The choices ktk's --help lists for an option: "{vcard,vdir,csv,json}"."""
    out = subprocess.run([OPTIONS.ktk, command, "--help"], capture_output=True, timeout=30).stdout.decode()
    line = next(line for line in out.splitlines() if line.strip().startswith(option))
    return sorted(re.search(r"\{([^}]*)\}", line).group(1).split(","))


class Completion(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="ktk-completion-")
        self.addCleanup(self.folder.cleanup)
        for name in ("ADRESY.ktk", "STARE.ktk", "kontakty.vcf"):
            open(os.path.join(self.folder.name, name), "w").close()
        os.mkdir(os.path.join(self.folder.name, "zaloha"))

    def complete(self, *words):
        return completions(["ktk", *words], self.folder.name)

    def test_commands_options_and_values(self):
        cases = [
            ([""], ["--help", "--version", "check", "create", "delete", "edit", "export", "find", "import", "konfig",
                    "list", "merge", "repair", "sync"]),
            (["merge", "A.ktk", "--"], ["--apply", "--group", "--help", "--konfig", "--preview", "--records",
                                        "--take"]),
            (["merge", "A.ktk", "--take", "17:M"], ["17:Meno", "17:Mesto"]),
            # bash splits the word at the colon
            (["merge", "A.ktk", "--take", "17", ":", "Tel"], ["Telefon\\ do\\ zamestnania", "Telefon\\ domov"]),
            (["merge", "--group", "3", "A"], ["ADRESY.ktk"]),
            (["delete", "A.ktk", "--"], ["--duplicates", "--empty", "--help", "--konfig"]),
            (["import", "A.ktk", "--c"], ["--create"]),
            (["edit", "A.ktk", "3", "Tel"], ["Telefon\\ do\\ zamestnania=", "Telefon\\ domov="]),
            (["edit", "A.ktk", "3", "--set", "M"], ["Meno=", "Mesto="]),
            (["edit", "A.ktk", "3", "Meno=Jan", "Ps"], ["Psc="]),
            (["edit", "A.ktk", "3", "Telefon\\ do"], ["Telefon\\ do\\ zamestnania=", "Telefon\\ domov="]),
            (["sync", "A.ktk", "--p"], ["--password-file", "--prefer"]),
            (["sync", "A.ktk", "--s"], ["--status"]),
            (["sync", "A.ktk", "--url", "h"], []),
            (["sync", "--url", "https://x/", "A"], ["ADRESY.ktk"]),
            (["im"], ["import"]),
            (["list", "A.ktk", "--"], ["--brief", "--help", "--sort"]),
            (["import", "A.ktk", "--f"], ["--fit", "--from"]),
            (["check", "A.ktk", "--"], ["--help", "--konfig"]),
            (["list", "A.ktk", "--sort", ""], ["name", "number", "town"]),
            (["export", "A.ktk", "--vcard-version", ""], ["3.0", "4.0"]),
            (["export", "A.ktk", "--to", "v"], ["vcard", "vdir"]),
        ]
        for words, expected in cases:
            with self.subTest(words=words):
                self.assertEqual(self.complete(*words), expected)

    def test_formats_are_the_ones_ktk_names(self):
        self.assertEqual(self.complete("export", "A.ktk", "--to", ""), help_choices("export", "--to"))
        self.assertEqual(self.complete("import", "A.ktk", "--from", ""), help_choices("import", "--from"))
        self.assertEqual(self.complete("sync", "A.ktk", "--prefer", ""), help_choices("sync", "--prefer"))

    def test_the_database_is_a_ktk_file_and_import_s_input_any_file(self):
        self.assertEqual(self.complete("list", ""), ["ADRESY.ktk", "STARE.ktk", "zaloha"])
        self.assertEqual(self.complete("export", "--to", "csv", "A"), ["ADRESY.ktk"])
        self.assertEqual(self.complete("import", "ADRESY.ktk", "--from", "vcard", "k"), ["kontakty.vcf"])
        self.assertEqual(self.complete("find", "ADRESY.ktk", "k"), [])  # a word to find, no file
        self.assertEqual(self.complete("create", "--konfig", "A"), ["ADRESY.ktk"])  # a flag there
        self.assertEqual(self.complete("delete", "--konfig", "k"), ["kontakty.vcf"])  # a file there
        self.assertEqual(self.complete("konfig", "--set", "A"), ["ADRESY.ktk"])
        self.assertEqual(self.complete("konfig", ""), ["zaloha"])
        self.assertEqual(self.complete("edit", "ADRESY.ktk", ""), [])  # a record number


def main():
    global OPTIONS
    parser = argparse.ArgumentParser()
    parser.add_argument("--script", required=True)
    parser.add_argument("--ktk", required=True)
    OPTIONS, rest = parser.parse_known_args()
    OPTIONS.script, OPTIONS.ktk = os.path.abspath(OPTIONS.script), os.path.abspath(OPTIONS.ktk)
    unittest.main(argv=[sys.argv[0], *rest])


if __name__ == "__main__":
    main()
