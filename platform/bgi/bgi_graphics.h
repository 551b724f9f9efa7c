// The real graphics layer: the BGI operations of bgi.h on a framebuffer of
// palette entries, with the display driver file and the stroked font files
// loaded at run time (from the driver path, else from the data folder of an
// installed program), shown on a display device.
#pragma once

#include <string>
#include <vector>

#include "platform/bgi/bgi.h"
#include "platform/bgi/display_device.h"
#include "platform/bgi/driver_file.h"
#include "platform/bgi/framebuffer.h"
#include "platform/bgi/stroked_font.h"

// Ends the program with that exit code (used when text style is set before
// graphics has started).
using ProgramEnd = void (*)(int exit_code);

// The stroked text drawn last, traced once for all the places it is drawn at.
struct TracedText {
    bool traced = false;
    std::string text;
    int char_size = 0;
    PixelSet pixels;
};

struct BgiState {
    std::vector<std::string> driver_names;
    bool started = false;
    int result = gr_ok;
    std::string path;         // the driver path: driver and fonts are looked for there first
    std::string data_folder;  // an installed program's own copies, for files not at `path`
    DisplayDriver driver;
    Framebuffer framebuffer;
    int colour = 15;
    bool stroked = false;  // text in `font` rather than the bitmap font
    StrokedFont font;
    int font_number = 0;
    int direction = 0;  // kept; text is always drawn horizontally
    int char_size = 1;
    TracedText last_text;  // in `font`; forgotten when another font is read
};

class BgiGraphics final : public GraphicsLayer {
public:
    // `data_folder` ("" for none) holds the files that an install brings,
    // used for any file that is not at the driver path.
    BgiGraphics(DisplayDevice* display, ProgramEnd end_program, std::string data_folder = {});

    int install_user_driver(std::string_view name) override;
    void init_graph(int& driver, int& mode, std::string_view path) override;
    int graph_result() override;
    void set_text_style(int font, int direction, int char_size) override;
    void set_colour(int colour) override;
    void out_text_xy(int x, int y, std::string_view text) override;

    // Hands what was drawn since the last call to the display.
    void show_changes();
    const BgiState& state() const { return bgi; }

private:
    DisplayDevice* display;
    ProgramEnd end_program;
    BgiState bgi;
};
