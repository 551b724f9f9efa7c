// ---- I/O ports, forwarded to the installed port device ----
#include "platform/emulated_pc/ports.h"

namespace {
PortDevice* ports = nullptr;
}

void use_port_device(PortDevice* device)
{
    ports = device;
}

std::uint8_t read_port(std::uint16_t port)
{
    return ports != nullptr ? ports->read(port) : 0xFF;
}

void write_port(std::uint16_t port, std::uint8_t value)
{
    if (ports != nullptr)
        ports->write(port, value);
}
