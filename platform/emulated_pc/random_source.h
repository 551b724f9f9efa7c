// The pseudo-random generator of the logo program, forwarded to the
// installed random source. The real source is seeded from the time of day;
// tests use a scripted one.
#pragma once

class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual void seed_from_clock() = 0;
    // A uniform integer from 0 to range - 1 (0 when range < 1).
    virtual int random_below(int range) = 0;
};

void use_random_source(RandomSource* source);

// The real generator; seeded only by randomize().
RandomSource* open_clock_random_source();

void randomize();
int random_below(int range);
