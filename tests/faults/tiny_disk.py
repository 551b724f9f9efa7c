"""Small file systems that can be filled to the last byte: tmpfs mounts in a
mount namespace of the test process's own, so that nothing outside it ever
sees them and they vanish with it. Needs the right to mount (root with
CAP_SYS_ADMIN); where that is missing, `tiny_disks_available()` says why and
the tests that need one are skipped.

Call `tiny_disks_available()` before the test starts any other thread.

Python 3 standard library only.
"""

import ctypes
import errno
import os
import subprocess

CLONE_NEWNS = 0x00020000
# tmpfs gives files room in pages: a file whose size is a multiple of this
# has no room left in its last block.
BLOCK_SIZE = os.sysconf("SC_PAGE_SIZE")
_state = {"checked": False, "reason": None}


def _enter_private_namespace():
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.unshare(CLONE_NEWNS) != 0:
        return f"no mount namespace of our own: {os.strerror(ctypes.get_errno())}"
    made_private = subprocess.run(["mount", "--make-rprivate", "/"], capture_output=True, text=True,
                                  timeout=60)
    if made_private.returncode != 0:
        return f"mounts cannot be made private: {made_private.stderr.strip()}"
    return None


def tiny_disks_available():
    """None when tiny disks can be mounted, else the reason they cannot."""
    if not _state["checked"]:
        _state["checked"] = True
        try:
            _state["reason"] = _enter_private_namespace()
        except OSError as error:
            _state["reason"] = f"cannot mount: {error}"
    return _state["reason"]


def mount_tiny_disk(test, folder, size_kib=64):
    """Mounts an empty tmpfs of `size_kib` KiB on `folder` for the test."""
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size_kib}k,mode=0755", "tmpfs", folder],
                             capture_output=True, text=True, timeout=60)
    if mounted.returncode != 0:
        test.skipTest(f"cannot mount a tmpfs: {mounted.stderr.strip()}")
    test.addCleanup(subprocess.run, ["umount", "-l", folder], capture_output=True, timeout=60)


def fill_disk(folder, name="zaplnene.bin"):
    """Fills the file system that holds `folder` to the last byte."""
    path = os.path.join(folder, name)
    block = b"\0" * BLOCK_SIZE
    with open(path, "wb", buffering=0) as filler:
        for size in (BLOCK_SIZE, 512, 1):
            while True:
                try:
                    filler.write(block[:size])
                except OSError as error:
                    if error.errno != errno.ENOSPC:
                        raise
                    break
    return path
