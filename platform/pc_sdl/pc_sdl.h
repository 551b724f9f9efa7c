// The real PC device: SDL2 audio for the speaker, the Linux clock and system
// facts.
#pragma once

#include "platform/console_interfaces/pc_device.h"

// Never fails: without an audio device the sounds are silent and every delay
// still lasts its full time. Nothing is printed on the terminal.
PcDevice* open_pc_device();
