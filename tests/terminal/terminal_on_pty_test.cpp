// The ncursesw device on a pseudo-terminal: keys stay queued in the terminal
// until the program takes them, one at a time, and what is typed while the
// program waits out a delay is watched unread, with the timing that tells an
// Esc followed later by a key from a terminal's Alt with that key.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/terminal/terminal_on_streams.h"
#include "tests/support/case_name.h"
#include "tests/terminal/pc_key_helpers.h"

namespace {

// Twice the escape delay (25 ms). The device has seen a piece before the
// pause after it begins, so a busy machine can only make the pause longer.
constexpr auto typing_pause = std::chrono::milliseconds(50);
// Waits of the device that each end at an arrival or after this long; a
// test gives up after this many of them.
constexpr int wait_ms = 100;
constexpr int most_waits = 50;

int queued_in(int fd)
{
    int count = 0;
    ioctl(fd, FIONREAD, &count);
    return count;
}

class TerminalOnPty : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
        // Keys in and the screen out on the same terminal, as for the
        // program; what the device draws stays unread on the master side.
        input_ = fdopen(slave_, "r");
        output_ = fdopen(dup(slave_), "w");
        ASSERT_NE(input_, nullptr);
        ASSERT_NE(output_, nullptr);
        device_ = open_terminal_device_on(input_, output_, "xterm-256color");
        ASSERT_NE(device_, nullptr);
    }

    void TearDown() override
    {
        close_device();
        if (input_ != nullptr)
            std::fclose(input_);
        if (output_ != nullptr)
            std::fclose(output_);
        if (master_ >= 0)
            close(master_);
        std::setlocale(LC_ALL, "C");
    }

    void close_device()
    {
        if (device_ == nullptr)
            return;
        device_->close();
        delete device_;
        device_ = nullptr;
    }

    void type(const std::string& bytes)
    {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Watches as a delay does, at least once (the bytes may be queued before
    // the first look), until the terminal holds `count` bytes.
    void watch_until_queued(int count)
    {
        int wait = 0;
        do
            device_->watch_input(wait_ms);
        while (++wait < most_waits && queued_in(slave_) < count);
        ASSERT_EQ(queued_in(slave_), count) << "bytes queued in the terminal";
    }

    // Takes keys as the console does until `count` have come.
    std::vector<PcKey> take_keys(std::size_t count)
    {
        KeyQueue keys;
        for (int wait = 0; wait < most_waits && keys.size() < count; ++wait)
            device_->collect_keys(wait_ms, keys);
        return {keys.begin(), keys.end()};
    }

    int master_ = -1;
    int slave_ = -1;
    std::FILE* input_ = nullptr;
    std::FILE* output_ = nullptr;
    TerminalDevice* device_ = nullptr;
};

TEST_F(TerminalOnPty, KeysTypedDuringADelayStayInTheTerminalAfterTheProgram)
{
    type("xyz");
    watch_until_queued(3);
    close_device();
    // As the next program reads them, with modes of its own.
    termios modes{};
    ASSERT_EQ(tcgetattr(slave_, &modes), 0);
    cfmakeraw(&modes);
    modes.c_cc[VMIN] = 0;
    modes.c_cc[VTIME] = 10;
    ASSERT_EQ(tcsetattr(slave_, TCSANOW, &modes), 0);
    char left[8] = {};
    ASSERT_EQ(read(slave_, left, sizeof left), 3);
    EXPECT_EQ(std::string(left, 3), "xyz");
}

// xterm's cursor keys in the keypad's application mode, and F1.
const std::string up = "\x1bOA";
const std::string down = "\x1bOB";
const std::string f1 = "\x1bOP";

TEST_F(TerminalOnPty, OneKeyIsTakenAndTheOnesAfterItStayQueued)
{
    type("5\xc3\xa1xyz");
    EXPECT_EQ(take_keys(1), std::vector<PcKey>{character('5')});
    EXPECT_EQ(queued_in(slave_), 5);
    EXPECT_EQ(take_keys(1), std::vector<PcKey>{character(0xA0)});  // a with acute, two bytes
    EXPECT_EQ(queued_in(slave_), 3);
}

// A sequence is taken to its final byte, an unknown one too, and what was
// typed after it stays in the terminal.
TEST_F(TerminalOnPty, ASequenceIsTakenWholeAndTheKeysAfterItStayQueued)
{
    type("\x1b[1~xyz\x1b[200~ab");
    EXPECT_EQ(take_keys(1), std::vector<PcKey>{scan(71)});
    EXPECT_EQ(queued_in(slave_), 11);
    EXPECT_EQ(take_keys(3), (std::vector<PcKey>{character('x'), character('y'), character('z')}));
    EXPECT_EQ(take_keys(1), std::vector<PcKey>{character('a')});
    EXPECT_EQ(queued_in(slave_), 1);
}

// Typed while a delay runs, in pieces with a pause between them.
struct DelayTypingCase {
    const char* name;
    std::vector<std::string> pieces;
    std::vector<PcKey> keys;
};

void PrintTo(const DelayTypingCase& c, std::ostream* out)
{
    *out << c.name;
}

class TypedDuringADelay : public TerminalOnPty, public testing::WithParamInterface<DelayTypingCase> { };

TEST_P(TypedDuringADelay, KeepsTheKeysApartAsTheyWereTyped)
{
    const DelayTypingCase& c = GetParam();
    int queued = 0;
    for (const std::string& piece : c.pieces) {
        if (queued > 0)
            std::this_thread::sleep_for(typing_pause);
        type(piece);
        queued += static_cast<int>(piece.size());
        watch_until_queued(queued);
    }
    EXPECT_EQ(take_keys(c.keys.size()), c.keys);
    EXPECT_EQ(queued_in(slave_), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, TypedDuringADelay,
    testing::Values(
        DelayTypingCase{"esc_then_a_key_later_are_two_keys", {"\x1b", "2"}, {character(27), character('2')}},
        DelayTypingCase{"alt_with_a_key_at_once",
                        {"\x1b"
                         "2"},
                        {scan(121)}},
        DelayTypingCase{"esc_then_a_sequence_later", {"\x1b", up}, {character(27), scan(72)}},
        DelayTypingCase{"alt_with_a_sequence_at_once", {"\x1b" + up}, {scan(152)}},
        DelayTypingCase{"sequences_in_one_burst", {up + down + f1}, {scan(72), scan(80), scan(59)}},
        DelayTypingCase{"a_key_then_a_sequence_later", {"x", f1}, {character('x'), scan(59)}},
        DelayTypingCase{"accented_letter_then_esc_later", {"\xc3\xa1", "\x1b"}, {character(0xA0), character(27)}}),
    CaseName());

}  // namespace
