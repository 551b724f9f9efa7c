// ---- Display driver files: modes and palette ----
#include "platform/bgi/driver_file.h"

#include "platform/bgi/text_items.h"

namespace {

constexpr int palette_size = 16;
constexpr int max_dimension = 4096;

bool parse_mode(const std::vector<std::string_view>& words, DisplayDriver& driver)
{
    GraphicsMode mode;
    int colours = 0;
    if (words.size() != 5 || !parse_number(words[1], 0, 255, mode.number) ||
        !parse_number(words[2], 1, max_dimension, mode.width) ||
        !parse_number(words[3], 1, max_dimension, mode.height) ||
        !parse_number(words[4], palette_size, palette_size, colours) ||
        find_graphics_mode(driver, mode.number) != nullptr)
        return false;
    driver.modes.push_back(mode);
    return true;
}

bool parse_palette_entry(const std::vector<std::string_view>& words, DisplayDriver& driver,
                         std::array<bool, palette_size>& seen)
{
    int entry = 0;
    int red = 0;
    int green = 0;
    int blue = 0;
    if (words.size() != 5 || !parse_number(words[1], 0, palette_size - 1, entry) || seen[entry] ||
        !parse_number(words[2], 0, 255, red) || !parse_number(words[3], 0, 255, green) ||
        !parse_number(words[4], 0, 255, blue))
        return false;
    seen[entry] = true;
    driver.palette[entry] =
        RgbColour{static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green), static_cast<std::uint8_t>(blue)};
    return true;
}

}  // namespace

bool parse_display_driver(std::string_view text, DisplayDriver& driver)
{
    driver = DisplayDriver{};
    std::array<bool, palette_size> seen{};
    while (!text.empty()) {
        std::vector<std::string_view> words = split_words(take_line(text));
        if (is_blank_or_comment(words))
            continue;
        if (driver.name.empty()) {
            if (words.size() != 2 || words[0] != "bgi-driver")
                return false;
            driver.name = words[1];
        } else if (words[0] == "mode") {
            if (!parse_mode(words, driver))
                return false;
        } else if (words[0] != "palette" || !parse_palette_entry(words, driver, seen)) {
            return false;
        }
    }
    for (bool entry_seen : seen)
        if (!entry_seen)
            return false;
    return !driver.modes.empty();
}

const GraphicsMode* find_graphics_mode(const DisplayDriver& driver, int number)
{
    for (const GraphicsMode& mode : driver.modes)
        if (mode.number == number)
            return &mode;
    return nullptr;
}

std::uint8_t palette_entry_of_colour(int colour)
{
    return static_cast<std::uint8_t>(colour & (palette_size - 1));
}
