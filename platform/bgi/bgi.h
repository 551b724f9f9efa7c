// The BGI graphics operations that the logo program uses, forwarded to the
// installed graphics layer. The real layer (bgi_graphics.h) draws into a
// framebuffer shown in a window; tests install a recording one.
#pragma once

#include <string_view>

// Results as the graphics interface reports them (graph_result, and the
// driver number after a failed init_graph).
enum GraphicsResult : int {
    gr_ok = 0,
    gr_no_init_graph = -1,
    gr_not_detected = -2,
    gr_file_not_found = -3,
    gr_invalid_driver = -4,
    gr_font_not_found = -8,
    gr_invalid_mode = -10,
    gr_error = -11,
    gr_invalid_font = -13,
    gr_invalid_font_number = -14,
};

class GraphicsLayer {
public:
    virtual ~GraphicsLayer() = default;

    // Looks the name up, upper-cased, in the table of driver names (CGA,
    // EGAVGA, IBM8514, HERC, ATT, PC3270, then names installed earlier) and
    // returns its position plus 10; an unknown name is added to the table.
    virtual int install_user_driver(std::string_view name) = 0;
    // Loads the driver file of that driver number from `path` ("" is the
    // current directory) and sets the mode. On failure `driver` is set to
    // the (negative) result.
    virtual void init_graph(int& driver, int& mode, std::string_view path) = 0;
    // The result of the last operation that reports one; reading it resets it.
    virtual int graph_result() = 0;
    // Font 0 is the 8 x 8 bitmap font, 1 to 10 the stroked fonts TRIP, LITT,
    // SANS, GOTH, SCRI, SIMP, TSCR, LCOM, EURO, BOLD, loaded from NAME.CHR
    // beside the driver file. Without graphics started it ends the program.
    virtual void set_text_style(int font, int direction, int char_size) = 0;
    // The drawing colour, passed on to the driver unchanged.
    virtual void set_colour(int colour) = 0;
    // Draws `text` with its top-left corner at (x, y), clipped at the screen.
    virtual void out_text_xy(int x, int y, std::string_view text) = 0;
};

void use_graphics_layer(GraphicsLayer* layer);

int install_user_driver(std::string_view name);
void init_graph(int& driver, int& mode, std::string_view path);
int graph_result();
void set_text_style(int font, int direction, int char_size);
void set_colour(int colour);
void out_text_xy(int x, int y, std::string_view text);
