// ---- Standard error sent to /dev/null while a library starts or stops ----
#include "platform/quiet_stderr/quiet_stderr.h"

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

QuietStderr silence_stderr()
{
    QuietStderr quiet;
    std::fflush(stderr);
    int null_device = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null_device < 0)
        return quiet;
    quiet.saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (quiet.saved >= 0)
        dup2(null_device, STDERR_FILENO);
    close(null_device);
    return quiet;
}

void restore_stderr(QuietStderr quiet)
{
    if (quiet.saved < 0)
        return;
    std::fflush(stderr);
    dup2(quiet.saved, STDERR_FILENO);
    close(quiet.saved);
}
