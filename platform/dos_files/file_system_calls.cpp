// ---- The system calls that write and flush files, replaceable by tests ---------
#include "platform/dos_files/file_system_calls.h"

#include <unistd.h>

#include <cstdio>

namespace {

const FileSystemCalls system_calls = {::write, ::ftruncate, ::fsync, ::close, ::renameat, ::syncfs};
FileSystemCalls calls_in_use = system_calls;

}  // namespace

FileSystemCalls& file_system_calls()
{
    return calls_in_use;
}

const FileSystemCalls& system_file_calls()
{
    return system_calls;
}
