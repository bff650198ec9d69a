/*
 * Expands one seed into two state words and draws integers and floats from them, so results depend
 * on the seed and the order of draws.
 */
#include "platform/core/random.hpp"

namespace tesslar {

namespace {
uint64_t splitmix(uint64_t& x) {
  uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}
uint64_t rotl(uint64_t v, int k) { return (v << k) | (v >> (64 - k)); }
}  // namespace

void Random::setSeed(uint64_t seed) {
  state_[0] = splitmix(seed);
  state_[1] = splitmix(seed);
}

uint64_t Random::next() {
  // xoroshiro128+: small, fast and identical on every platform, unlike std distributions.
  uint64_t s0 = state_[0], s1 = state_[1];
  uint64_t result = s0 + s1;
  s1 ^= s0;
  state_[0] = rotl(s0, 24) ^ s1 ^ (s1 << 16);
  state_[1] = rotl(s1, 37);
  return result;
}

int32_t Random::range(int32_t minInclusive, int32_t maxExclusive) {
  // An empty range returns before next, so it does not advance the sequence.
  if (maxExclusive <= minInclusive) return minInclusive;
  // Widening before the subtraction avoids overflow: from -2147483648 to 2147483647 the span is
  // 4294967295.
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
  return static_cast<int32_t>(minInclusive + static_cast<int64_t>(next() % span));
}

// The 24 bits kept fit a float exactly, so the largest draw, 16777215, gives exactly 1.
float Random::value() { return static_cast<float>(next() >> 40) / static_cast<float>((1ULL << 24) - 1); }

float Random::range(float minInclusive, float maxInclusive) {
  return minInclusive + (maxInclusive - minInclusive) * value();
}

}  // namespace tesslar
