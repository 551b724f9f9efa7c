// ---- The BIOS keyboard check, forwarded to the installed keyboard device ----
#include "platform/emulated_pc/bios_keyboard.h"

namespace {
KeyboardDevice* keyboard = nullptr;
}

void use_keyboard_device(KeyboardDevice* device)
{
    keyboard = device;
}

bool bios_key_waiting()
{
    return keyboard != nullptr && keyboard->has_keystroke();
}
