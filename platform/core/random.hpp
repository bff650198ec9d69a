#pragma once
// The engine's one random source; a seed makes every draw repeatable.
#include <cstdint>

namespace tesslar {

class Random {
 public:
  explicit Random(uint64_t seed = 0x5eed) { setSeed(seed); }
  void setSeed(uint64_t seed);
  uint64_t next();  // 64 random bits
  // Integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
  int32_t range(int32_t minInclusive, int32_t maxExclusive);
  // Float in [minInclusive, maxInclusive].
  float range(float minInclusive, float maxInclusive);
  float value();  // [0, 1]

 private:
  uint64_t state_[2] = {};
};

}  // namespace tesslar
