// ---- The terminal's input queue, read only as keys are taken -------------------------
#include "platform/terminal/typed_input.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <initializer_list>

#include "platform/console_interfaces/break_request.h"
#include "platform/terminal/escape_sequences.h"

namespace {

// A terminal sends a key's bytes (a sequence, Alt and a key, a character's
// UTF-8) in one piece; what comes within this time of its first byte still
// belongs to it, and what comes later is a key of its own.
constexpr int escape_delay_ms = 25;
// The most bytes taken as one key: more than any sequence a terminal sends
// for a key; a longer one ends there.
constexpr std::size_t longest_key = 64;
// The queue can be watched while it holds fewer bytes than this (the
// terminal's byte count for a read that wakes).
constexpr int watchable_queue = 255;
constexpr long ns_per_ms = 1000000L;

std::int64_t monotonic_ms()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / ns_per_ms;
}

int queued_bytes(int fd)
{
    int count = 0;
    if (ioctl(fd, FIONREAD, &count) != 0)
        return 0;
    return count;
}

// Waits for input on `fd` (or none, for a plain sleep) with the break
// signals let through only during the wait itself, so that one that comes
// just before it ends the wait instead of waiting for it to pass; with
// `until_break`, a Ctrl-Break marked already leaves only a look at the input.
int wait_with_break_signals(pollfd* input, int wait_ms, bool until_break)
{
    sigset_t break_signals = break_signal_set();
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &break_signals, &previous);
    if (until_break && break_requested())
        wait_ms = 0;  // only a look at what is there
    timespec timeout{wait_ms / 1000, (wait_ms % 1000) * ns_per_ms};
    int ready = ppoll(input, input != nullptr ? 1 : 0, &timeout, &previous);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return ready;
}

// A terminal that has hung up reports it on every wait.
void note_hang_up(TypedInput& input, const pollfd& polled)
{
    if (polled.revents & (POLLHUP | POLLERR | POLLNVAL))
        input.gone = true;
}

// Notes that the queue holds `queued` bytes now: bytes beyond the last burst
// noted are a new burst, or the end of the last one if they came within the
// escape delay of it.
void note_arrivals(TypedInput& input, int queued)
{
    int noted = input.burst_ends.empty() ? 0 : input.burst_ends.back();
    if (queued <= noted)
        return;
    std::int64_t now = monotonic_ms();
    if (!input.burst_ends.empty() && now - input.last_arrival_ms < escape_delay_ms)
        input.burst_ends.back() = queued;
    else
        input.burst_ends.push_back(queued);
    input.last_arrival_ms = now;
}

// The queue's head has moved on by `count` bytes.
void note_taken(TypedInput& input, int count)
{
    for (int& end : input.burst_ends)
        end -= count;
    while (!input.burst_ends.empty() && input.burst_ends.front() <= 0)
        input.burst_ends.pop_front();
}

// Reads one queued byte onto `bytes`; false at the end of the input.
bool read_queued_byte(TypedInput& input, std::string& bytes)
{
    char byte = 0;
    ssize_t got = read(input.fd, &byte, 1);
    if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) {
        input.gone = true;
        return false;
    }
    if (got > 0) {
        bytes.push_back(byte);
        note_taken(input, 1);
    }
    return true;
}

// Waits until the deadline for a byte to be queued; true when one is.
bool wait_for_byte(TypedInput& input, std::int64_t deadline)
{
    for (;;) {
        if (queued_bytes(input.fd) > 0)
            return true;
        std::int64_t left = deadline - monotonic_ms();
        if (left <= 0)
            return false;
        pollfd polled = {input.fd, POLLIN, 0};
        if (poll(&polled, 1, static_cast<int>(left)) <= 0)
            return queued_bytes(input.fd) > 0;
        note_hang_up(input, polled);
        if (input.gone)
            return false;
    }
}

// Where the burst that begins at the head of the queue ends; -1 when the
// watch did not see it end (or saw it end so recently that more of it may be
// on the way).
int known_burst_end(const TypedInput& input)
{
    if (input.burst_ends.empty())
        return -1;
    bool recent = monotonic_ms() - input.last_arrival_ms < escape_delay_ms;
    if (input.burst_ends.size() == 1 && recent)
        return -1;
    return input.burst_ends.front();
}

// Whether another byte comes with the key: one of the rest of its burst
// (`burst_left` bytes, when the watch saw where it ends), or else one queued
// already or arriving before the deadline.
bool more_of_the_key(TypedInput& input, int burst_left, std::int64_t deadline)
{
    if (burst_left >= 0)
        return burst_left > 0 && queued_bytes(input.fd) > 0;
    return wait_for_byte(input, deadline);
}

// Takes the first byte of a key from the queue; false when there is none.
bool take_first_byte(TypedInput& input, std::string& bytes)
{
    if (queued_bytes(input.fd) == 0) {
        // Nothing queued: a terminal has nothing to give, a file or pipe at
        // its end gives an end of input.
        pollfd polled = {input.fd, POLLIN, 0};
        if (poll(&polled, 1, 0) <= 0)
            return false;
        note_hang_up(input, polled);
        if (input.gone || (polled.revents & POLLIN) == 0)
            return false;
    }
    return read_queued_byte(input, bytes) && !bytes.empty();
}

}  // namespace

sigset_t break_signal_set()
{
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&signals, signal_number);
    return signals;
}

void start_typed_input(TypedInput& input, int fd)
{
    input = TypedInput{};
    input.fd = fd;
    input.watchable = isatty(fd) != 0 && tcgetattr(fd, &input.settings) == 0;
}

bool wait_for_typing(TypedInput& input, int wait_ms, bool until_break)
{
    if (input.gone)
        return false;
    if (!input.held.empty())
        return true;
    pollfd polled = {input.fd, POLLIN, 0};
    if (wait_with_break_signals(&polled, wait_ms, until_break) <= 0)
        return false;
    note_hang_up(input, polled);
    return !input.gone && (polled.revents & POLLIN) != 0;
}

void watch_typing(TypedInput& input, int wait_ms)
{
    int queued = input.watchable && !input.gone ? queued_bytes(input.fd) : watchable_queue;
    if (queued >= watchable_queue) {
        wait_with_break_signals(nullptr, wait_ms, false);
        return;
    }
    note_arrivals(input, queued);
    // The terminal wakes a wait for input only once it holds one byte more
    // than now; TCSANOW keeps what is queued.
    termios watching = input.settings;
    watching.c_cc[VMIN] = static_cast<cc_t>(queued + 1);
    watching.c_cc[VTIME] = 0;
    bool set = tcsetattr(input.fd, TCSANOW, &watching) == 0;
    pollfd polled = {input.fd, POLLIN, 0};
    int ready = wait_with_break_signals(set ? &polled : nullptr, wait_ms, false);
    if (set)
        tcsetattr(input.fd, TCSANOW, &input.settings);
    if (ready > 0)
        note_hang_up(input, polled);
    note_arrivals(input, queued_bytes(input.fd));
}

std::string take_key_bytes(TypedInput& input)
{
    std::string bytes;
    if (input.gone)
        return bytes;
    int burst_left = -1;
    if (!input.held.empty()) {
        // Read with the key before: the head of the queue follows them.
        bytes.swap(input.held);
        burst_left = input.held_burst_left;
    } else {
        burst_left = known_burst_end(input);
        if (!take_first_byte(input, bytes))
            return bytes;
        if (burst_left > 0)
            --burst_left;
    }
    std::int64_t deadline = monotonic_ms() + escape_delay_ms;
    for (;;) {
        KeyExtent extent = key_extent(bytes);
        if (extent.known) {
            // Bytes read past the key begin the next one.
            input.held.assign(bytes, extent.length);
            input.held_burst_left = burst_left;
            bytes.resize(extent.length);
            return bytes;
        }
        if (bytes.size() >= longest_key || !more_of_the_key(input, burst_left, deadline) ||
            !read_queued_byte(input, bytes))
            return bytes;
        if (burst_left > 0)
            --burst_left;
    }
}

void discard_typing(TypedInput& input)
{
    if (!input.gone)
        tcflush(input.fd, TCIFLUSH);
    input.burst_ends.clear();
    input.held.clear();
}
