// ---- The terminal given back on a crash; signal handlers put back at the end ------
#include "platform/terminal_guard/terminal_guard.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace {

// Signals of a fault in the program: they end it whatever their disposition.
constexpr int fault_signals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE};
constexpr std::size_t reset_capacity = 64;
// Room for the crash handler when the fault is a stack overflow.
constexpr std::size_t alternate_stack_size = std::size_t{64} * 1024;

struct Caught {
    bool held = false;
    struct sigaction previous { };
};

Caught caught[NSIG];

int guarded_fd = -1;
struct termios saved_settings { };
volatile std::sig_atomic_t settings_saved = 0;
char reset_bytes_kept[reset_capacity];
std::size_t reset_length = 0;

EndingCleanup ending_cleanup = nullptr;

bool terminate_handler_held = false;
std::terminate_handler previous_terminate = nullptr;

alignas(16) char alternate_stack[alternate_stack_size];
bool alternate_stack_set = false;

bool valid_signal(int signal_number)
{
    return signal_number > 0 && signal_number < NSIG;
}

void install(int signal_number, SignalHandler handler, int flags)
{
    if (!valid_signal(signal_number))
        return;
    struct sigaction action { };
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    Caught& entry = caught[signal_number];
    // Installed twice, the handler from before the first time stays the one
    // to put back.
    struct sigaction previous { };
    if (sigaction(signal_number, &action, &previous) == 0 && !entry.held) {
        entry.previous = previous;
        entry.held = true;
    }
}

bool ignored_now(int signal_number)
{
    struct sigaction current { };
    return sigaction(signal_number, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
           current.sa_handler == SIG_IGN;
}

bool is_fault_signal(int signal_number)
{
    for (int fault : fault_signals) {
        if (fault == signal_number)
            return true;
    }
    return false;
}

// Gives the terminal back, puts the handler from before back (the default
// one for a fault signal that was ignored) and lets the signal take its
// course: it is blocked while this runs, and acts once this returns.
void restore_and_reraise(int signal_number)
{
    int saved_errno = errno;
    if (ending_cleanup != nullptr)
        ending_cleanup();
    give_terminal_back();
    Caught& entry = caught[signal_number];
    struct sigaction previous = entry.previous;
    if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN)
        previous.sa_handler = SIG_DFL;
    sigaction(signal_number, &previous, nullptr);
    entry.held = false;
    raise(signal_number);
    errno = saved_errno;
}

[[noreturn]] void give_back_and_terminate()
{
    if (ending_cleanup != nullptr)
        ending_cleanup();
    give_terminal_back();
    if (previous_terminate != nullptr)
        previous_terminate();
    std::abort();
}

void set_alternate_stack()
{
    if (alternate_stack_set)
        return;
    stack_t stack{};
    stack.ss_sp = alternate_stack;
    stack.ss_size = sizeof alternate_stack;
    alternate_stack_set = sigaltstack(&stack, nullptr) == 0;
}

}  // namespace

void catch_signals(std::initializer_list<int> signals, SignalHandler handler)
{
    for (int signal_number : signals)
        install(signal_number, handler, 0);
}

void guard_terminal(int fd, std::initializer_list<int> also_ending)
{
    settings_saved = 0;
    reset_length = 0;
    if (tcgetattr(fd, &saved_settings) != 0)
        return;
    guarded_fd = fd;
    settings_saved = 1;

    set_alternate_stack();
    for (int signal_number : fault_signals)
        install(signal_number, restore_and_reraise, SA_ONSTACK);
    auto install_unless_ignored = [](int signal_number) {
        if (is_fault_signal(signal_number) || !ignored_now(signal_number))
            install(signal_number, restore_and_reraise, SA_ONSTACK);
    };
    install_unless_ignored(SIGQUIT);
    for (int signal_number : also_ending)
        install_unless_ignored(signal_number);
    if (!terminate_handler_held) {
        previous_terminate = std::set_terminate(give_back_and_terminate);
        terminate_handler_held = true;
    }
}

void set_ending_cleanup(EndingCleanup cleanup)
{
    ending_cleanup = cleanup;
}

void end_cleanly_on(std::initializer_list<int> signals)
{
    for (int signal_number : signals) {
        if (valid_signal(signal_number) && !ignored_now(signal_number))
            install(signal_number, restore_and_reraise, 0);
    }
}

void set_terminal_reset_bytes(std::string_view bytes)
{
    // Not while a crash handler might read them.
    std::sig_atomic_t saved = settings_saved;
    settings_saved = 0;
    reset_length = bytes.size() < reset_capacity ? bytes.size() : reset_capacity;
    std::memcpy(reset_bytes_kept, bytes.data(), reset_length);
    settings_saved = saved;
}

bool terminal_guarded()
{
    return settings_saved != 0;
}

void give_terminal_back()
{
    if (!settings_saved)
        return;
    tcsetattr(guarded_fd, TCSANOW, &saved_settings);
    std::size_t written = 0;
    while (written < reset_length) {
        ssize_t count = write(guarded_fd, reset_bytes_kept + written, reset_length - written);
        if (count > 0)
            written += static_cast<std::size_t>(count);
        else if (count < 0 && errno == EINTR)
            continue;
        else
            break;
    }
}

void release_terminal_guard()
{
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
        Caught& entry = caught[signal_number];
        if (!entry.held)
            continue;
        sigaction(signal_number, &entry.previous, nullptr);
        entry.held = false;
    }
    if (terminate_handler_held) {
        std::set_terminate(previous_terminate);
        terminate_handler_held = false;
        previous_terminate = nullptr;
    }
    settings_saved = 0;
    guarded_fd = -1;
    ending_cleanup = nullptr;
}
