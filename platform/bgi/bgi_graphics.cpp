// ---- The BGI operations on a framebuffer, with driver and font files ----
#include "platform/bgi/bgi_graphics.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "platform/bgi/bitmap_font.h"

namespace {

constexpr int first_user_driver = 10;
constexpr std::size_t max_drivers = 10;
constexpr int detect_driver = 0;
constexpr int detected_mode = 2;
constexpr int max_char_size = 10;
constexpr std::size_t max_file_size = 1 << 20;
constexpr const char* not_initialised_line = "BGI Error: Graphics not initialized (use InitGraph)\n";

const char* const built_in_driver_names[] = {"CGA", "EGAVGA", "IBM8514", "HERC", "ATT", "PC3270"};
const char* const stroked_font_names[] = {"TRIP", "LITT", "SANS", "GOTH", "SCRI",
                                          "SIMP", "TSCR", "LCOM", "EURO", "BOLD"};

// ---- Files ----

std::string path_in(std::string_view directory, std::string_view name)
{
    std::string path(directory);
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path += name;
}

// The file `name` at the driver path; when there is nothing of that name
// there, the one in the data folder of an installed program, if it has one.
// A file that is there but unusable is not replaced by the installed one.
std::string find_file(const BgiState& bgi, std::string_view name)
{
    std::string path = path_in(bgi.path, name);
    if (bgi.data_folder.empty())
        return path;
    std::error_code error;
    if (std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found)
        return path;
    return path_in(bgi.data_folder, name);
}

// Reads a whole file of at most max_file_size bytes; false if it cannot.
bool read_small_file(const std::string& path, std::string& text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad() && text.size() <= max_file_size;
}

std::string upper_cased(std::string_view name)
{
    std::string upper(name);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

// ---- Graphics start ----

// Loads the driver file and sets the mode; returns the result.
int start_driver(BgiState& bgi, DisplayDevice* display, const std::string& driver_name, int mode_number)
{
    std::string text;
    if (!read_small_file(find_file(bgi, driver_name + ".BGI"), text))
        return gr_file_not_found;
    if (!parse_display_driver(text, bgi.driver))
        return gr_invalid_driver;
    const GraphicsMode* mode = find_graphics_mode(bgi.driver, mode_number);
    if (mode == nullptr)
        return gr_invalid_mode;
    if (display == nullptr || !display->set_mode(mode->width, mode->height, bgi.driver.palette))
        return gr_not_detected;
    reset_framebuffer(bgi.framebuffer, mode->width, mode->height);
    return gr_ok;
}

void use_bitmap_font(BgiState& bgi, int char_size)
{
    bgi.stroked = false;
    bgi.font_number = 0;
    bgi.char_size = char_size;
}

// Loads NAME.CHR for a stroked font; on failure text falls back to the
// bitmap font at size 1.
void load_stroked_font(BgiState& bgi, int font_number, int char_size)
{
    if (bgi.stroked && bgi.font_number == font_number) {
        bgi.char_size = char_size;
        return;
    }
    std::string text;
    std::string name = stroked_font_names[font_number - 1];
    if (!read_small_file(find_file(bgi, name + ".CHR"), text)) {
        bgi.result = gr_font_not_found;
        use_bitmap_font(bgi, 1);
        return;
    }
    if (!parse_stroked_font(text, bgi.font)) {
        bgi.result = gr_invalid_font;
        use_bitmap_font(bgi, 1);
        return;
    }
    bgi.stroked = true;
    bgi.last_text = TracedText{};
    bgi.font_number = font_number;
    bgi.char_size = char_size;
}

// The pixels of `text` in the current stroked font and size: a text drawn
// again (the logo's, at every step and erasure) is traced only once.
const PixelSet& traced_text(BgiState& bgi, std::string_view text)
{
    TracedText& last = bgi.last_text;
    if (!last.traced || last.char_size != bgi.char_size || last.text != text) {
        last.pixels = stroked_text_pixels(bgi.font, bgi.char_size, text);
        last.text = text;
        last.char_size = bgi.char_size;
        last.traced = true;
    }
    return last.pixels;
}

}  // namespace

BgiGraphics::BgiGraphics(DisplayDevice* display_device, ProgramEnd program_end, std::string data_folder)
    : display(display_device)
    , end_program(program_end)
{
    bgi.data_folder = std::move(data_folder);
    for (const char* name : built_in_driver_names)
        bgi.driver_names.emplace_back(name);
}

// ---- Drivers and graphics start ----

int BgiGraphics::install_user_driver(std::string_view name)
{
    std::string upper = upper_cased(name);
    for (std::size_t i = 0; i < bgi.driver_names.size(); ++i)
        if (bgi.driver_names[i] == upper)
            return first_user_driver + static_cast<int>(i);
    if (bgi.driver_names.size() >= max_drivers || upper.empty())
        return gr_error;
    bgi.driver_names.push_back(upper);
    return first_user_driver + static_cast<int>(bgi.driver_names.size()) - 1;
}

void BgiGraphics::init_graph(int& driver, int& mode, std::string_view path)
{
    bgi.started = false;
    bgi.path = path;
    if (driver == detect_driver) {
        driver = first_user_driver + 1;
        mode = detected_mode;
    }
    int index = driver - first_user_driver;
    if (index < 0 || index >= static_cast<int>(bgi.driver_names.size()))
        bgi.result = gr_invalid_driver;
    else
        bgi.result = start_driver(bgi, display, bgi.driver_names[index], mode);
    if (bgi.result != gr_ok) {
        driver = bgi.result;
        return;
    }
    bgi.started = true;
    bgi.colour = 15;
    bgi.direction = 0;
    use_bitmap_font(bgi, 1);
}

int BgiGraphics::graph_result()
{
    int result = bgi.result;
    bgi.result = gr_ok;
    return result;
}

// ---- Text style, colour and text ----

void BgiGraphics::set_text_style(int font, int direction, int char_size)
{
    if (!bgi.started) {
        std::fputs(not_initialised_line, stdout);
        std::fflush(stdout);
        end_program(1);
        return;
    }
    if (font < 0 || font > static_cast<int>(std::size(stroked_font_names))) {
        bgi.result = gr_invalid_font_number;
        return;
    }
    bgi.direction = direction;
    if (char_size < 1 || char_size > max_char_size)
        char_size = font == 0 ? 1 : stroked_font_design_size;
    if (font == 0)
        use_bitmap_font(bgi, char_size);
    else
        load_stroked_font(bgi, font, char_size);
}

void BgiGraphics::set_colour(int colour)
{
    bgi.colour = colour;
}

void BgiGraphics::out_text_xy(int x, int y, std::string_view text)
{
    if (!bgi.started)
        return;
    std::uint8_t entry = palette_entry_of_colour(bgi.colour);
    if (bgi.stroked)
        put_pixel_set(bgi.framebuffer, x, y, traced_text(bgi, text), entry);
    else
        draw_bitmap_text(bgi.framebuffer, x, y, bgi.char_size, text, entry);
}

void BgiGraphics::show_changes()
{
    if (!bgi.started || is_area_empty(bgi.framebuffer.changed))
        return;
    display->show(bgi.framebuffer, bgi.framebuffer.changed);
    forget_changes(bgi.framebuffer);
}
