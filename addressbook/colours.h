// The PC text colours the screens use.
#pragma once

inline constexpr int colour_light_grey = 7;
inline constexpr int colour_light_blue = 9;
inline constexpr int colour_light_green = 10;
inline constexpr int colour_light_red = 12;
inline constexpr int colour_light_magenta = 13;
inline constexpr int colour_yellow = 14;
inline constexpr int colour_white = 15;
