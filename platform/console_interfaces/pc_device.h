// What the address book needs from the PC besides screen and keyboard: the
// speaker, the delay, the clock and a few system facts. The real device uses
// SDL2 audio and the Linux clock; tests use a scripted one on a virtual clock.
#pragma once

#include <cstdint>

struct TimeOfDay {
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    std::uint16_t second = 0;
    std::uint16_t hundredths = 0;
};

struct DosVersion {
    int major = 0;
    int minor = 0;
};

class PcDevice {
public:
    virtual ~PcDevice() = default;

    // Speaker: sounds `hertz` until silenced or changed.
    virtual void sound(unsigned hertz) = 0;
    virtual void no_sound() = 0;
    // Releases what the speaker holds once it has been silent for a while
    // (the audio device); called while the program waits for a key. Gives
    // the milliseconds until it should be called again, -1 for no need.
    virtual int settle() = 0;
    // Waits `milliseconds` without using the processor.
    virtual void delay(unsigned milliseconds) = 0;
    // Microseconds on a clock that never goes back, for waiting out a delay
    // in parts.
    virtual std::int64_t monotonic_us() = 0;

    virtual TimeOfDay time_of_day() = 0;  // local time
    // Milliseconds until time_of_day() shows its next second (1-1000).
    virtual int milliseconds_to_next_second() = 0;
    virtual DosVersion dos_version() = 0;  // the running kernel's major.minor
    virtual std::int64_t disk_size() = 0;  // bytes of the current directory's file system; -1 unknown
    virtual std::int64_t disk_free() = 0;  // bytes free there; -1 unknown
    virtual int processor_class() = 0;     // 0 8086, 1 80286, 2 80386 or later
    virtual int coprocessor_class() = 0;   // 0 none found or built in, 1-3 8087-80387

    // Silences the speaker and releases the audio device. Called once, at the end.
    virtual void close() = 0;
};
