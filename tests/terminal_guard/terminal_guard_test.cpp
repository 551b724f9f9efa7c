// The terminal guard on a pseudo-terminal: a crash in a child process gives
// the terminal its settings back and still ends the child by its signal;
// the handlers from before are put back.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/terminal_guard/terminal_guard.h"

namespace {

// Each crash test opens a pseudo-terminal, notes its local modes, and forks a child that guards
// the slave side, makes it raw and crashes. The parent waits for the child, then checks the signal
// that ended it, the modes on the slave and the reset bytes that arrived at the master. The last
// two tests run in the test process itself and compare signal handlers before, during and after
// guarding. Handlers belong to the whole process, so the test that changes them puts them back at
// its end.
constexpr char reset_bytes[] = "\x1b[?25h<reset>";

// Owns both descriptors and closes them on every way out of a test, including a failed ASSERT; a
// side still at -1 was never opened and is skipped.
struct Pty {
    int master = -1;
    int slave = -1;
    ~Pty()
    {
        for (int fd : {master, slave})
            if (fd >= 0)
                close(fd);
    }
};

tcflag_t local_modes(int fd)
{
    termios settings{};
    tcgetattr(fd, &settings);
    return settings.c_lflag;
}

// What the child wrote to the terminal, read until it stops writing.
std::string output_of(int master)
{
    std::string text;
    char buffer[256];
    pollfd input{master, POLLIN, 0};
    // The parent still holds the slave open, so the master gives no end of file when the child
    // dies; 200 ms without output ends the loop instead of a read that blocks.
    while (poll(&input, 1, 200) > 0) {
        ssize_t got = read(master, buffer, sizeof buffer);
        if (got <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

// Runs `crash` in a child that guards the terminal and then makes it raw, as
// a terminal program would; gives the child's wait status.
int crash_in_child(Pty& pty, void (*crash)())
{
    pid_t child = fork();
    if (child == 0) {
        guard_terminal(pty.slave);
        set_terminal_reset_bytes(reset_bytes);
        termios raw{};
        tcgetattr(pty.slave, &raw);
        cfmakeraw(&raw);
        tcsetattr(pty.slave, TCSANOW, &raw);
        crash();
        // Reached only if the crash returns. The child then exits normally, so WIFSIGNALED fails
        // in the parent, and _exit keeps it from running the test program's exit handlers.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

struct CrashCase {
    const char* title;
    void (*crash)();
    int signal_number;
};

class CrashGivesTerminalBack : public testing::TestWithParam<CrashCase> { };

TEST_P(CrashGivesTerminalBack, AndEndsByTheSignal)
{
    Pty pty;
    ASSERT_EQ(openpty(&pty.master, &pty.slave, nullptr, nullptr, nullptr), 0);
    tcflag_t before = local_modes(pty.slave);
    // Raw mode clears ICANON, so it must be set at the start for the later comparison to show that
    // the modes came back.
    ASSERT_NE(before & ICANON, 0u);
    int status = crash_in_child(pty, GetParam().crash);
    ASSERT_TRUE(WIFSIGNALED(status)) << "wait status " << status;
    EXPECT_EQ(WTERMSIG(status), GetParam().signal_number);
    EXPECT_EQ(local_modes(pty.slave), before);
    EXPECT_NE(output_of(pty.master).find(reset_bytes), std::string::npos);
}

void dereference_null()
{
    volatile int* nowhere = nullptr;
    *nowhere = 1;
}

volatile bool keep_recursing = true;

int recurse_deeper(int depth)
{
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    if (!keep_recursing)
        return frame[0];
    // The addition after the call and the volatile frame keep this from becoming a loop. Each call
    // holds at least 1 KiB, so an 8 MiB stack is gone in fewer than 8192 calls.
    return recurse_deeper(depth + 1) + frame[0];
}

const CrashCase crash_cases[] = {
    {"abort", [] { std::abort(); }, SIGABRT},
    {"null_pointer", dereference_null, SIGSEGV},
    {"stack_overflow", [] { recurse_deeper(0); }, SIGSEGV},
    // On a thread of its own, where no test framework catches it.
    {"uncaught_exception", [] { std::thread([] { throw std::runtime_error("crash"); }).join(); }, SIGABRT},
    {"sigbus", [] { raise(SIGBUS); }, SIGBUS},
    {"sigfpe", [] { raise(SIGFPE); }, SIGFPE},
    {"sigquit", [] { raise(SIGQUIT); }, SIGQUIT},
};

INSTANTIATE_TEST_SUITE_P(Crashes, CrashGivesTerminalBack, testing::ValuesIn(crash_cases),
                         [](const testing::TestParamInfo<CrashCase>& crash) { return crash.param.title; });

// Does nothing when called; its address serves as a recognizable handler.
void mark_signal(int)
{
}

SignalHandler handler_of(int signal_number)
{
    struct sigaction current { };
    sigaction(signal_number, nullptr, &current);
    return current.sa_handler;
}

TEST(TerminalGuard, PutsThePreviousHandlersBack)
{
    Pty pty;
    ASSERT_EQ(openpty(&pty.master, &pty.slave, nullptr, nullptr, nullptr), 0);
    // Three different starting states, a handler, ignored and default, so that a mix-up on release
    // would show.
    SignalHandler before_segv = signal(SIGSEGV, mark_signal);
    SignalHandler before_quit = signal(SIGQUIT, SIG_IGN);
    SignalHandler before_int = signal(SIGINT, SIG_DFL);
    std::terminate_handler before_terminate = std::get_terminate();

    catch_signals({SIGINT}, mark_signal);
    guard_terminal(pty.slave);
    guard_terminal(pty.slave);  // twice: the handlers from before stay the ones kept
    EXPECT_TRUE(terminal_guarded());
    EXPECT_NE(handler_of(SIGSEGV), mark_signal);
    EXPECT_EQ(handler_of(SIGQUIT), SIG_IGN) << "an ignored SIGQUIT stays ignored";
    EXPECT_EQ(handler_of(SIGINT), mark_signal);
    EXPECT_NE(std::get_terminate(), before_terminate);

    release_terminal_guard();
    EXPECT_FALSE(terminal_guarded());
    EXPECT_EQ(handler_of(SIGSEGV), mark_signal);
    EXPECT_EQ(handler_of(SIGQUIT), SIG_IGN);
    EXPECT_EQ(handler_of(SIGINT), SIG_DFL);
    EXPECT_EQ(std::get_terminate(), before_terminate);

    signal(SIGSEGV, before_segv);
    signal(SIGQUIT, before_quit);
    signal(SIGINT, before_int);
}

TEST(TerminalGuard, WithoutATerminalGuardsNothing)
{
    // Opens successfully but is no terminal, so the descriptor itself is valid.
    int file = open("/dev/null", O_WRONLY);
    ASSERT_GE(file, 0);
    SignalHandler before = handler_of(SIGSEGV);
    guard_terminal(file);
    EXPECT_FALSE(terminal_guarded());
    EXPECT_EQ(handler_of(SIGSEGV), before);
    release_terminal_guard();
    close(file);
}

}  // namespace
