/*
 * Draws its numbers from one shared generator with a fixed starting state, so even an unseeded run
 * repeats, and an added or removed draw shifts the values after it.
 */
#include "platform/core/Random.h"

namespace kezo::platform {
namespace {

// PCG32: small, fast and fully specified, so runs reproduce across standard libraries.
struct Pcg32 {
    uint64_t state = 0x853c49e6748fea9bULL;
    uint64_t inc = 0xda3e39cb94b95bdbULL;
    uint32_t Next() {
        uint64_t old = state;
        state = old * 6364136223846793005ULL + inc;
        uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
        uint32_t rot = static_cast<uint32_t>(old >> 59u);
        // The mask makes the left shift 0 instead of an undefined 32 when rot is 0.
        return (xorshifted >> rot) | (xorshifted << ((~rot + 1u) & 31));
    }
};

Pcg32& Gen() {
    static Pcg32 gen;
    return gen;
}

}  // namespace

void Random::Seed(uint64_t seed) {
    Pcg32& g = Gen();
    g.state = 0;
    // The increment must be odd for the generator to reach its full period. The shift loses the
    // seed's top bit, but the state still takes it in below.
    g.inc = (seed << 1u) | 1u;
    g.Next();
    g.state += 0x853c49e6748fea9bULL ^ seed;
    g.Next();
}

uint32_t Random::NextUInt() {
    return Gen().Next();
}

int Random::Range(int min, int max) {
    if (max <= min) return min;
    // Widened to 64 bits because max - min can exceed an int. For a span of 6 the limit becomes
    // 4294967292, so the top 4 of the 2^32 possible draws are drawn again.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
    // Rejection keeps the draw exactly uniform.
    uint64_t limit = (0x100000000ULL / span) * span;
    uint64_t r;
    do {
        r = Gen().Next();
    } while (r >= limit);
    return static_cast<int>(min + static_cast<int64_t>(r % span));
}

float Random::value() {
    // Dividing by 2^32 - 1 makes the largest draw exactly 1.
    return static_cast<float>(Gen().Next() / 4294967295.0);
}

float Random::Range(float min, float max) {
    return min + (max - min) * value();
}

}  // namespace kezo::platform
