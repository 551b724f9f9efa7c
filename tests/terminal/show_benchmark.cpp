// What showing the screen costs when nothing changed, against redrawing every
// cell, both measured in this run on an xterm-256color terminal drawn into
// /dev/null. Prints the time per show and the ratio.
#include <chrono>
#include <clocale>
#include <cstdio>

#include "platform/terminal/terminal_on_streams.h"

namespace {

constexpr int shows = 2000;

TextScreen filled_screen(std::uint8_t character, std::uint8_t attribute)
{
    TextScreen screen;
    for (auto& row : screen.cells) {
        for (Cell& cell : row)
            cell = Cell{character, attribute};
    }
    return screen;
}

// Microseconds per show(), alternating between the given screens.
double time_shows(TerminalDevice& device, const TextScreen& first, const TextScreen& second)
{
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < shows; ++i)
        device.show(i % 2 == 0 ? first : second);
    std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / shows;
}

}  // namespace

int main()
{
    std::setlocale(LC_ALL, "C.UTF-8");
    std::FILE* input = std::tmpfile();
    std::FILE* output = std::fopen("/dev/null", "w");
    if (input == nullptr || output == nullptr)
        return 1;
    TerminalDevice* device = open_terminal_device_on(input, output, "xterm-256color");
    if (device == nullptr)
        return 1;
    TextScreen letters = filled_screen('a', 7);
    TextScreen boxes = filled_screen(0xC9, 14);
    device->show(letters);
    double unchanged = time_shows(*device, letters, letters);
    double redrawn = time_shows(*device, boxes, letters);
    device->close();
    delete device;
    std::printf("show(), unchanged screen: %8.2f us\n", unchanged);
    std::printf("show(), every cell new:   %8.2f us\n", redrawn);
    std::printf("unchanged / redrawn:      %8.4f\n", unchanged / redrawn);
    return 0;
}
