#pragma once
// The engine's random numbers: uniform integers in [min, max), seeded, so a headless run
// with the same seed repeats itself. The mapping from the generator to a range is our own
// (not the standard library's distributions), so a seed gives the same draws with every
// compiler and library.

#include <cstdint>
#include <random>

namespace platform {

class Random {
public:
    explicit Random(std::uint64_t seed = 0x48616e76656cULL) : engine(seed) {}
    void Seed(std::uint64_t seed) { engine.seed(seed); }

    // Uniform in [min, max); min itself when the range is empty (max <= min).
    int Range(int min, int max);
    // Uniform in [0, 1).
    double Unit();

private:
    std::mt19937_64 engine;
};

}  // namespace platform
