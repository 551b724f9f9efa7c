// PC I/O ports for the logo program, forwarded to the installed port device.
// The real device emulates the interval timer (emulated_timer.h); tests use
// a scripted one.
#pragma once

#include <cstdint>

class PortDevice {
public:
    virtual ~PortDevice() = default;
    virtual std::uint8_t read(std::uint16_t port) = 0;
    virtual void write(std::uint16_t port, std::uint8_t value) = 0;
};

void use_port_device(PortDevice* device);

// Without a device, reads give FFh (nothing answers) and writes go nowhere.
std::uint8_t read_port(std::uint16_t port);
void write_port(std::uint16_t port, std::uint8_t value);
