#pragma once
// A Catmull-Rom path walked at constant speed: the curve runs from the second point to the
// next-to-last and passes through every point between; the first and last only shape the ends.
#include <vector>

#include "platform/core/math.hpp"

namespace tesslar {

class CatmullRomPath {
 public:
  static constexpr int kMinPoints = 4;

  CatmullRomPath() = default;
  explicit CatmullRomPath(std::vector<Vector3> points);

  bool valid() const { return !cumulative_.empty(); }
  float length() const { return valid() ? cumulative_.back() : 0.0f; }
  // The point reached after `fraction` of the length. Fractions outside 0…1 (overshooting
  // curves) continue straight along the tangent at that end.
  Vector3 pointAt(float fraction) const;
  Vector3 pointAtDistance(float distance) const;
  const std::vector<Vector3>& points() const { return points_; }

 private:
  static constexpr int kSamplesPerSection = 64;
  Vector3 evaluate(int section, float u) const;
  Vector3 startTangent() const;
  Vector3 endTangent() const;

  std::vector<Vector3> points_;
  std::vector<float> cumulative_;  // arc length at each sample; sample i sits at i / kSamplesPerSection sections
};

}  // namespace tesslar
