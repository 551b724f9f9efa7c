// ---- The pseudo-random generator: forwarding and the real source ----
#include "platform/emulated_pc/random_source.h"

#include <chrono>
#include <random>

namespace {

RandomSource* randomness = nullptr;

class ClockRandomSource final : public RandomSource {
public:
    void seed_from_clock() override
    {
        auto now = std::chrono::system_clock::now().time_since_epoch();
        generator.seed(
            static_cast<std::mt19937::result_type>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
    }

    int random_below(int range) override
    {
        if (range < 1)
            return 0;
        return std::uniform_int_distribution<int>(0, range - 1)(generator);
    }

private:
    std::mt19937 generator;
};

}  // namespace

RandomSource* open_clock_random_source()
{
    static ClockRandomSource source;
    return &source;
}

void use_random_source(RandomSource* source)
{
    randomness = source;
}

void randomize()
{
    if (randomness != nullptr)
        randomness->seed_from_clock();
}

int random_below(int range)
{
    return randomness != nullptr ? randomness->random_below(range) : 0;
}
