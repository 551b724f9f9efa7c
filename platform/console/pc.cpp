// ---- Speaker, delay, clock and system facts, forwarded to the PC device ----------
#include "platform/console/pc.h"

namespace {
PcDevice* pc = nullptr;
PcWaitHook wait_hook = nullptr;
}

void use_pc_device(PcDevice* device)
{
    pc = device;
}

void set_pc_wait_hook(PcWaitHook before_waiting)
{
    wait_hook = before_waiting;
}

void stop_pc()
{
    PcDevice* device = pc;
    if (device == nullptr)
        return;
    pc = nullptr;
    device->close();
}

void sound(unsigned hertz)
{
    if (pc != nullptr)
        pc->sound(hertz);
}

void no_sound()
{
    if (pc != nullptr)
        pc->no_sound();
}

void delay(unsigned milliseconds)
{
    if (wait_hook != nullptr)
        wait_hook();
    if (pc != nullptr)
        pc->delay(milliseconds);
}

TimeOfDay get_time_of_day()
{
    return pc != nullptr ? pc->time_of_day() : TimeOfDay{};
}

DosVersion get_dos_version()
{
    return pc != nullptr ? pc->dos_version() : DosVersion{};
}

std::int64_t get_disk_size()
{
    return pc != nullptr ? pc->disk_size() : -1;
}

std::int64_t get_disk_free()
{
    return pc != nullptr ? pc->disk_free() : -1;
}

int get_processor_class()
{
    return pc != nullptr ? pc->processor_class() : 2;
}

int get_coprocessor_class()
{
    return pc != nullptr ? pc->coprocessor_class() : 0;
}
