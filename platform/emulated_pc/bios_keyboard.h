// The BIOS keyboard check (INT 16h, function 01h) for the logo program,
// forwarded to the installed keyboard device. The real device looks at the
// graphics window (logo_devices/sdl_display.h) and at the terminal
// (logo_devices/terminal_keys.h); tests use a scripted one.
#pragma once

class KeyboardDevice {
public:
    virtual ~KeyboardDevice() = default;
    // True while a keystroke is waiting; never takes it.
    virtual bool has_keystroke() = 0;
};

void use_keyboard_device(KeyboardDevice* device);

// True while a keystroke waits in the keyboard buffer; the keystroke stays.
bool bios_key_waiting();
