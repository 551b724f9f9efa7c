#!/usr/bin/env python3
"""Runs a program as its child and records how it ended, even when the
terminal hangs up: this process ignores SIGHUP, the program gets the default.
A Ctrl-C typed at the terminal reaches both: this process ignores it as a
shell does while its command runs, the program gets the default.

    run_recorded.py STATUS_FILE PID_FILE FILE_SIZE_LIMIT PROGRAM [ARGUMENT...]

PID_FILE receives the program's process id as soon as it runs; STATUS_FILE
its exit code when it ends (minus the signal number when a signal ended it).
FILE_SIZE_LIMIT is a byte count for RLIMIT_FSIZE, or "-" for none. Both files
are written whole (renamed into place). Exits with the program's exit code.
"""

import os
import resource
import signal
import subprocess
import sys


def write_whole(path, text):
    with open(path + ".new", "w") as new:
        new.write(text)
    os.rename(path + ".new", path)


def main():
    status_path, pid_path, size_limit, *command = sys.argv[1:]
    signal.signal(signal.SIGHUP, signal.SIG_IGN)
    signal.signal(signal.SIGINT, signal.SIG_IGN)

    def prepare_child():
        signal.signal(signal.SIGHUP, signal.SIG_DFL)
        signal.signal(signal.SIGINT, signal.SIG_DFL)
        if size_limit != "-":
            limit = int(size_limit)
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, resource.RLIM_INFINITY))

    child = subprocess.Popen(command, preexec_fn=prepare_child)
    write_whole(pid_path, str(child.pid))
    code = child.wait()
    write_whole(status_path, str(code))
    sys.exit(code if code >= 0 else 128 - code)


if __name__ == "__main__":
    main()
