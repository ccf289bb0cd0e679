#pragma once
// The one seeded random source of a run (`--seed`). Same seed, same sequence, on every machine.
#include <cstdint>

namespace kezo::platform {

class Random {
  public:
    // Restarts the sequence from a seed.
    static void Seed(uint64_t seed);
    // Uniform integer in [min, max); returns min when max <= min.
    static int Range(int min, int max);
    // Uniform real in [min, max] (both ends possible).
    static float Range(float min, float max);
    // Uniform real in [0, 1].
    static float value();
    // Raw 32 random bits.
    static uint32_t NextUInt();
};

}  // namespace kezo::platform
