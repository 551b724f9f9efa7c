// The real display device (the SDL window, its pixels put to the X server)
// driven line by line for window_pixels_e2e.py, which captures the window:
//
//     window_pixels_helper EGAVGA.BGI
//
// Commands on standard input, each answered with one line on standard
// output ("error ..." when it cannot be done):
//   palette              "palette R,G,B ..." for entries 0 to 15 of the driver
//   block X Y W H ENTRY  fills a block of the framebuffer (shows nothing)
//   show L T R B         shows the framebuffer inside that area, edges included
//   events               handles the window's waiting events
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/bgi/driver_file.h"
#include "platform/bgi/framebuffer.h"
#include "platform/logo_devices/sdl_display.h"

namespace {

void end_program(int exit_code)
{
    close_sdl_display();
    std::exit(exit_code);
}

bool read_driver(const char* path, DisplayDriver& driver)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return file && parse_display_driver(text.str(), driver);
}

std::string palette_line(const Palette& palette)
{
    std::string line = "palette";
    for (const RgbColour& colour : palette)
        line +=
            " " + std::to_string(colour.red) + "," + std::to_string(colour.green) + "," + std::to_string(colour.blue);
    return line;
}

}  // namespace

int main(int argc, char** argv)
{
    DisplayDriver driver;
    if (argc != 2 || !read_driver(argv[1], driver)) {
        std::puts("error: usage: window_pixels_helper EGAVGA.BGI");
        return 2;
    }
    DisplayDevice* display = open_sdl_display(end_program);
    Framebuffer framebuffer;
    reset_framebuffer(framebuffer, 640, 480);
    if (!display->set_mode(framebuffer.width, framebuffer.height, driver.palette)) {
        std::puts("error: no window");
        return 1;
    }
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        int a = 0;
        int b = 0;
        int c = 0;
        int d = 0;
        int entry = 0;
        if (command == "palette") {
            std::cout << palette_line(driver.palette) << std::endl;
        } else if (command == "block" && words >> a >> b >> c >> d >> entry) {
            fill_block(framebuffer, a, b, c, d, static_cast<std::uint8_t>(entry));
            std::cout << "ok" << std::endl;
        } else if (command == "show" && words >> a >> b >> c >> d) {
            display->show(framebuffer, ChangedArea{a, b, c, d});
            std::cout << "ok" << std::endl;
        } else if (command == "events") {
            window_key_waiting();
            std::cout << "ok" << std::endl;
        } else {
            std::cout << "error: " << line << std::endl;
        }
    }
    end_program(0);
}
