// The system calls by which the file layer writes a file and makes it
// durable, in one table: tests put their own in their place to watch the
// order of the calls or to make one of them fail.
#pragma once

#include <sys/types.h>

#include <cstddef>

struct FileSystemCalls {
    ssize_t (*write)(int descriptor, const void* data, std::size_t size);
    int (*ftruncate)(int descriptor, off_t length);
    int (*fsync)(int descriptor);
    int (*close)(int descriptor);
    int (*renameat)(int from_folder, const char* from, int to_folder, const char* to);
    int (*syncfs)(int descriptor);  // flushes the whole file system that holds the descriptor's file
};

// The calls in use: the system's own until a test changes them.
FileSystemCalls& file_system_calls();

// The system's own calls, for a test to put back or to call through.
const FileSystemCalls& system_file_calls();
