/*
 * Builds a table of running arc length over a spline and uses it to turn a travelled distance into
 * a point. The constructor fills the table once; pointAtDistance searches it and evaluate computes
 * the position. With fewer than four points the table stays empty, which is what marks the path as
 * invalid.
 */
#include "platform/tween/path.hpp"

#include <algorithm>
#include <utility>

namespace tesslar {

CatmullRomPath::CatmullRomPath(std::vector<Vector3> points) : points_(std::move(points)) {
  if (points_.size() < static_cast<size_t>(kMinPoints)) return;
  // Each section needs four neighbouring points: 5 points give 2 sections and 129 samples.
  const int sections = static_cast<int>(points_.size()) - 3;
  cumulative_.reserve(static_cast<size_t>(sections * kSamplesPerSection + 1));
  cumulative_.push_back(0.0f);
  Vector3 prev = evaluate(0, 0.0f);
  for (int s = 0; s < sections; ++s) {
    for (int i = 1; i <= kSamplesPerSection; ++i) {
      Vector3 p = evaluate(s, static_cast<float>(i) / kSamplesPerSection);
      cumulative_.push_back(cumulative_.back() + Vector3::distance(prev, p));
      prev = p;
    }
  }
}

// At u = 0 this gives p1 and at u = 1 it gives p2, so adjoining sections meet without a gap.
Vector3 CatmullRomPath::evaluate(int section, float u) const {
  const Vector3& p0 = points_[static_cast<size_t>(section)];
  const Vector3& p1 = points_[static_cast<size_t>(section) + 1];
  const Vector3& p2 = points_[static_cast<size_t>(section) + 2];
  const Vector3& p3 = points_[static_cast<size_t>(section) + 3];
  float u2 = u * u, u3 = u2 * u;
  return (p1 * 2.0f + (p2 - p0) * u + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * u2 +
          (p1 * 3.0f - p0 - p2 * 3.0f + p3) * u3) *
         0.5f;
}

Vector3 CatmullRomPath::startTangent() const { return (points_[2] - points_[0]).normalized(); }

Vector3 CatmullRomPath::endTangent() const {
  size_t n = points_.size();
  return (points_[n - 1] - points_[n - 3]).normalized();
}

Vector3 CatmullRomPath::pointAt(float fraction) const { return pointAtDistance(fraction * length()); }

Vector3 CatmullRomPath::pointAtDistance(float distance) const {
  if (!valid()) return points_.empty() ? Vector3::zero() : points_.front();
  const float total = length();
  if (distance <= 0.0f) return points_[1] + startTangent() * distance;
  if (distance >= total) return points_[points_.size() - 2] + endTangent() * (distance - total);
  // The sample span holding this distance, then the spline parameter inside it by linear share.
  auto it = std::upper_bound(cumulative_.begin(), cumulative_.end(), distance);
  // The first entry is 0 and distance lies strictly between 0 and total, so hi is at least 1 and
  // inside the table.
  size_t hi = static_cast<size_t>(it - cumulative_.begin());
  size_t lo = hi - 1;
  float span = cumulative_[hi] - cumulative_[lo];
  float share = span > 0.0f ? (distance - cumulative_[lo]) / span : 0.0f;
  float sample = static_cast<float>(lo) + share;
  // Rounding could lift sample to the very end; the cap keeps it in the last section. With 5
  // points, sample 96.5 gives section 1 and u = 32.5 / 64.
  int section = std::min(static_cast<int>(sample / kSamplesPerSection), static_cast<int>(points_.size()) - 4);
  float u = (sample - static_cast<float>(section * kSamplesPerSection)) / kSamplesPerSection;
  return evaluate(section, u);
}

}  // namespace tesslar
