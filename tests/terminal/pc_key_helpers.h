// PC key words for the terminal tests: how to write them and how gtest prints them.
#pragma once

#include <cstdint>
#include <ostream>

#include "platform/console_interfaces/terminal_device.h"

inline void PrintTo(const PcKey& key, std::ostream* out)
{
    *out << int(key.character) << "/" << int(key.scan);
}

// An ordinary key: its character, no scan code.
inline PcKey character(int code)
{
    return PcKey{static_cast<std::uint8_t>(code), 0};
}

// An extended key: character 0 and its scan code.
inline PcKey scan(int code)
{
    return PcKey{0, static_cast<std::uint8_t>(code)};
}
