"""Runs a command with DISPLAY set to a private X server (Xvfb).

    PYTHONPATH=tests/logo python3 run_in_x_session.py COMMAND [ARGUMENT...]

The command's output passes through; its exit code is the script's.
"""

import subprocess
import sys

from x11_session import XSession


def main():
    if len(sys.argv) < 2:
        print("usage: run_in_x_session.py COMMAND [ARGUMENT...]")
        return 2
    session = XSession()
    try:
        return subprocess.run(sys.argv[1:], env=session.environment(), check=False).returncode
    finally:
        session.close()


if __name__ == "__main__":
    sys.exit(main())
