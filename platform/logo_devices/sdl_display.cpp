// ---- The SDL2 window: showing the framebuffer, window events and keys ----
#include "platform/logo_devices/sdl_display.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/logo_devices/x11_pixels.h"
#include "platform/quiet_stderr/quiet_stderr.h"

namespace {

constexpr const char* window_title = "logoshow";

// ---- Choosing the video driver and the scale ----

bool is_invisible_driver(std::string_view name)
{
    return name == "offscreen" || name == "dummy" || name == "evdev";
}

// True when the environment named the driver SDL picked, as a test does to
// run without a screen.
bool was_driver_requested(std::string_view name)
{
    const char* hint = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (hint == nullptr)
        return false;
    std::string requested(hint);
    for (char& c : requested)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return requested.find(name) != std::string::npos;
}

int choose_scale(int width, int height)
{
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0)
        return 1;
    int scale = std::min(usable.w * 9 / 10 / width, usable.h * 9 / 10 / height);
    return std::max(scale, 1);
}

bool is_keystroke(SDL_Keycode key)
{
    switch (key) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_MODE:
    case SDLK_CAPSLOCK:
    case SDLK_NUMLOCKCLEAR:
    case SDLK_SCROLLLOCK:
        return false;
    default:
        return true;
    }
}

// ---- The window ----

class SdlDisplay final : public DisplayDevice {
public:
    bool set_mode(int width, int height, const Palette& palette) override;
    void show(const Framebuffer& framebuffer, const ChangedArea& area) override;

    void handle_events();
    void close();

    void (*end_program)(int) = nullptr;
    bool key_typed = false;

private:
    bool open_window(int width, int height);
    void write_pixels(const Framebuffer& framebuffer, const ChangedArea& area);
    void show_again();

    bool video_started = false;
    SDL_Window* window = nullptr;
    bool window_shown = false;
    bool sdl_queue_drained = false;             // nothing in SDL's event queue
    bool on_x11 = false;                        // the pixels go straight to the X server
    const Framebuffer* shown_pixels = nullptr;  // what the window shows, on X11
    int scale = 1;
    Uint32 mapped_palette[16] = {};
};

SdlDisplay display;

bool SdlDisplay::open_window(int width, int height)
{
    if (!video_started) {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // The window's own pixel buffer (shared memory on X11): no OpenGL
        // renderer, which without a graphics card renders on the processor.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        // Without a display the libraries say so on stderr (the terminal);
        // the program's own "BGI Error" line is the only report.
        QuietStderr quiet = silence_stderr();
        int started = SDL_InitSubSystem(SDL_INIT_VIDEO);
        restore_stderr(quiet);
        if (started != 0)
            return false;
        video_started = true;
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver == nullptr || (is_invisible_driver(driver) && !was_driver_requested(driver))) {
            close();
            return false;
        }
    }
    if (window != nullptr)
        SDL_DestroyWindow(window);
    scale = choose_scale(width, height);
    // Hidden until the first drawing is in it (see show()).
    window = SDL_CreateWindow(window_title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width * scale,
                              height * scale, SDL_WINDOW_HIDDEN);
    window_shown = false;
    sdl_queue_drained = false;
    if (window == nullptr)
        return false;
    SDL_StopTextInput();
    return true;
}

bool SdlDisplay::set_mode(int width, int height, const Palette& palette)
{
    if (!open_window(width, height))
        return false;
    on_x11 = start_x11_pixels(window, palette, scale);
    if (on_x11)
        return true;
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr)
        return false;
    for (int entry = 0; entry < 16; ++entry)
        mapped_palette[entry] =
            SDL_MapRGB(surface->format, palette[entry].red, palette[entry].green, palette[entry].blue);
    SDL_FillRect(surface, nullptr, mapped_palette[0]);
    SDL_UpdateWindowSurface(window);
    return true;
}

void SdlDisplay::write_pixels(const Framebuffer& framebuffer, const ChangedArea& area)
{
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr || surface->w < framebuffer.width * scale || surface->h < framebuffer.height * scale)
        return;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
        return;
    int bytes = surface->format->BytesPerPixel;
    auto* base = static_cast<Uint8*>(surface->pixels);
    for (int y = area.top; y <= area.bottom; ++y) {
        const std::uint8_t* source = &framebuffer.pixels[static_cast<std::size_t>(y) * framebuffer.width];
        for (int row = 0; row < scale; ++row) {
            Uint8* target = base + static_cast<std::ptrdiff_t>(y * scale + row) * surface->pitch +
                            static_cast<std::ptrdiff_t>(area.left * scale) * bytes;
            for (int x = area.left; x <= area.right; ++x) {
                Uint32 value = mapped_palette[source[x] & 15];
                for (int column = 0; column < scale; ++column, target += bytes)
                    std::memcpy(target, &value, static_cast<std::size_t>(bytes));
            }
        }
    }
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
}

void SdlDisplay::show(const Framebuffer& framebuffer, const ChangedArea& area)
{
    if (window == nullptr || is_area_empty(area))
        return;
    if (on_x11) {
        // Mapped first: an X window keeps no pixels put before it is shown.
        if (!window_shown) {
            SDL_ShowWindow(window);
            window_shown = true;
            sdl_queue_drained = false;
        }
        shown_pixels = &framebuffer;
        put_x11_pixels(framebuffer, area);
        return;
    }
    write_pixels(framebuffer, area);
    if (!window_shown) {
        // The window appears with the first drawing already in it: once it is
        // on the desktop, it shows the picture, never an empty black screen.
        SDL_ShowWindow(window);
        window_shown = true;
        SDL_UpdateWindowSurface(window);
        return;
    }
    SDL_Rect rect{area.left * scale, area.top * scale, (area.right - area.left + 1) * scale,
                  (area.bottom - area.top + 1) * scale};
    SDL_UpdateWindowSurfaceRects(window, &rect, 1);
}

// What the window shows, drawn again where the desktop lost it.
void SdlDisplay::show_again()
{
    if (!on_x11) {
        SDL_UpdateWindowSurface(window);
        return;
    }
    if (shown_pixels != nullptr)
        put_x11_pixels(*shown_pixels, ChangedArea{0, 0, shown_pixels->width - 1, shown_pixels->height - 1});
}

// ---- Events ----

void SdlDisplay::handle_events()
{
    if (window == nullptr)
        return;
    // Every event of the window comes from the X server: with none there
    // and none in SDL's own queue, SDL has nothing to handle, and asking it
    // costs more than a step's drawing. SDL's queue fills only while SDL is
    // called: it stays empty from the loop below that drains it to the next
    // call that can add to it (showing the window).
    if (on_x11 && sdl_queue_drained && !x11_events_waiting())
        return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT || (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
            if (end_program != nullptr)
                end_program(0);
        } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) {
            show_again();
        } else if (event.type == SDL_KEYDOWN && is_keystroke(event.key.keysym.sym)) {
            key_typed = true;
        }
    }
    sdl_queue_drained = true;
    // One round trip after events, so that the steps until the next ones
    // look at the connection once.
    if (on_x11)
        settle_x11_replies();
}

void SdlDisplay::close()
{
    stop_x11_pixels();
    on_x11 = false;
    shown_pixels = nullptr;
    if (window != nullptr)
        SDL_DestroyWindow(window);
    window = nullptr;
    window_shown = false;
    if (video_started) {
        QuietStderr quiet = silence_stderr();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        restore_stderr(quiet);
    }
    video_started = false;
}

}  // namespace

DisplayDevice* open_sdl_display(void (*end_program)(int exit_code))
{
    display.end_program = end_program;
    return &display;
}

bool window_key_waiting()
{
    display.handle_events();
    return display.key_typed;
}

void close_sdl_display()
{
    display.close();
    QuietStderr quiet = silence_stderr();
    SDL_Quit();
    restore_stderr(quiet);
}
