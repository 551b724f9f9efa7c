// An exclusive advisory lock (flock) on a file, held by the programs that
// append to the address book's database or replace it, so that they never
// write it at the same time. Readers take no lock.
//
// A program that replaces the file renames a new one over it while it holds
// the lock on the old one; whoever waited for that lock then finds that the
// name stands for another file, and waits for the lock on that one instead.
// So the lock held is always the lock on the file that the name stands for.
#pragma once

#include <string_view>

#include "platform/dos_files/dos_files.h"

// DOS's code for a region that another program has locked.
constexpr int dos_lock_violation = 33;

// A held lock; it is released when its holder goes out of scope, so that no
// way out of a function that took it keeps it. unlock_file releases it
// sooner.
struct FileLock {
    int descriptor = -1;  // open on the locked file while the lock is held

    FileLock() = default;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();
};

// Takes the lock on the file `name` (a DOS name) in `folder`, waiting up to
// `max_wait_milliseconds` for another program to release it (sleeping, not
// spinning). Gives 0 with the lock held, 33 when the wait ran out, or the
// DOS code of a failure to open the file (2 when it does not exist). On a
// file system that takes no locks it gives 0 without one.
int lock_file(FileLock& lock, std::string_view name, int max_wait_milliseconds, const FileFolder& folder = {});

// The same for a file that only stands for the lock: it is made, empty and
// private to its owner, where it is not there (and made again when it was
// removed while we waited), and left in place afterwards.
int lock_lock_file(FileLock& lock, std::string_view name, int max_wait_milliseconds, const FileFolder& folder = {});

// Releases the lock if it is held.
void unlock_file(FileLock& lock);
