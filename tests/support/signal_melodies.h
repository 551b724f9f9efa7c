// The melodies of the address book's signals as a test expects to hear them:
// (hertz, milliseconds) steps in the order they sound.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

using Melody = std::vector<std::pair<unsigned, std::uint64_t>>;

inline const Melody short_chime = {{1200, 200}, {1800, 200}};
inline const Melody created_chime = {{1000, 200}, {2000, 300}, {500, 100}};
inline const Melody success_chime = {{2000, 200}, {1000, 200}, {500, 200}, {1500, 200}, {3000, 300}};
inline const Melody error_tone = {{2000, 500}};
inline const Melody low_click = {{100, 100}};

// The melodies one after the other, as they sound in turn.
inline Melody in_turn(std::initializer_list<Melody> melodies)
{
    Melody all;
    for (const Melody& melody : melodies)
        all.insert(all.end(), melody.begin(), melody.end());
    return all;
}
