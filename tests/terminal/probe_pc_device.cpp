// A silent PC device for the console probe: the probe uses no sound, delay,
// clock or system facts, but the platform start opens a PC device.
#include "platform/linux_pc.h"

namespace {

class SilentPc final : public PcDevice {
public:
    void sound(unsigned) override {}
    void no_sound() override {}
    void delay(unsigned) override {}
    TimeOfDay time_of_day() override { return {}; }
    DosVersion dos_version() override { return {}; }
    std::int64_t disk_size() override { return -1; }
    std::int64_t disk_free() override { return -1; }
    int processor_class() override { return 2; }
    int coprocessor_class() override { return 0; }
    void close() override {}
};

}  // namespace

PcDevice* open_pc_device()
{
    static SilentPc device;
    return &device;
}
