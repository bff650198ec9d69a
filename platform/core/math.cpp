/*
 * Holds the longer routines of the math library, which work purely on their arguments and keep no
 * global state. Rotations meet in the quaternion: Euler angles, axis-angle pairs and look
 * directions are converted into one, and Matrix4x4::rotate expands it so that trs can join it with
 * translation and scale. The smoothDamp functions need the caller to keep a velocity and pass the
 * same variable back on every step. Near-zero lengths and singular matrices are tested for before
 * dividing and give a neutral result such as identity or zero.
 */
#include "platform/core/math.hpp"

namespace tesslar {

Vector2 Vector2::lerp(Vector2 a, Vector2 b, float t) { return a + (b - a) * mathf::clamp01(t); }

Vector2 Vector2::moveTowards(Vector2 a, Vector2 b, float maxDelta) {
  Vector2 d = b - a;
  float dist = d.magnitude();
  // Returning b itself makes the move land exactly, with no overshoot or rounding residue. The
  // zero test also covers a negative maxDelta with a equal to b, where the division below would be
  // 0/0.
  if (dist <= maxDelta || dist == 0.0f) return b;
  return a + d / dist * maxDelta;
}

float Vector2::angle(Vector2 a, Vector2 b) {
  float denom = std::sqrt(a.sqrMagnitude() * b.sqrMagnitude());
  // A zero-length vector has no direction, so the angle is reported as 0. The clamp below matters
  // because rounding can push the cosine just past 1, where acos returns NaN.
  if (denom < 1e-15f) return 0.0f;
  return std::acos(mathf::clamp(dot(a, b) / denom, -1.0f, 1.0f)) * kRad2Deg;
}

float Vector2::signedAngle(Vector2 a, Vector2 b) {
  float s = a.x * b.y - a.y * b.x;
  // The sign comes from the 2D cross product: right to up gives s = 1 and so +90. Collinear
  // vectors have s = 0 and count as positive, so opposite vectors give +180.
  return angle(a, b) * (s >= 0 ? 1.0f : -1.0f);
}

Vector3 Vector3::lerp(Vector3 a, Vector3 b, float t) { return a + (b - a) * mathf::clamp01(t); }

Vector3 Vector3::moveTowards(Vector3 a, Vector3 b, float maxDelta) {
  Vector3 d = b - a;
  float dist = d.magnitude();
  if (dist <= maxDelta || dist == 0.0f) return b;
  return a + d / dist * maxDelta;
}

float Vector3::angle(Vector3 a, Vector3 b) {
  float denom = std::sqrt(a.sqrMagnitude() * b.sqrMagnitude());
  if (denom < 1e-15f) return 0.0f;
  return std::acos(mathf::clamp(dot(a, b) / denom, -1.0f, 1.0f)) * kRad2Deg;
}

// The axis only decides the sign; the size is the full angle between the vectors, not the angle
// seen along the axis. Right to up is +90 about forward and -90 about back.
float Vector3::signedAngle(Vector3 from, Vector3 to, Vector3 axis) {
  float unsignedAngle = angle(from, to);
  float s = dot(axis, cross(from, to));
  return s < 0 ? -unsignedAngle : unsignedAngle;
}

Vector3 Vector3::project(Vector3 v, Vector3 onNormal) {
  float sq = onNormal.sqrMagnitude();
  if (sq < 1e-15f) return zero();
  // Dividing by the squared length lets onNormal have any length. For v = (3,4,0) on (2,0,0) the
  // factor is 6/4 = 1.5, giving (3,0,0).
  return onNormal * (dot(v, onNormal) / sq);
}

Vector3 Vector3::projectOnPlane(Vector3 v, Vector3 planeNormal) { return v - project(v, planeNormal); }

// The normal must have unit length, since nothing here divides by it. A direction of (1,-1,0)
// against up has a dot product of -1 and becomes (1,1,0).
Vector3 Vector3::reflect(Vector3 direction, Vector3 normal) {
  return direction - normal * (2.0f * dot(direction, normal));
}

Vector3 Vector3::smoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime, float deltaTime,
                            float maxSpeed) {
  // Critically damped spring (Game Programming Gems 4, 1.10), per axis as a whole vector.
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * deltaTime;
  // Rational approximation of exp(-x), cheap and stable for long steps. With smoothTime 0.5 and
  // deltaTime 0.1, x is 0.4 and e is about 0.670, matching exp(-0.4).
  float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  Vector3 change = current - target;
  Vector3 originalTo = target;
  float maxChange = maxSpeed * smoothTime;
  float sq = change.sqrMagnitude();
  // Limits the whole vector, so direction is kept when maxSpeed applies. The target is then
  // rebuilt from the shortened change, which is why the real one was saved in originalTo.
  if (sq > maxChange * maxChange) change = change / std::sqrt(sq) * maxChange;
  target = current - change;
  Vector3 temp = (velocity + change * omega) * deltaTime;
  velocity = (velocity - temp * omega) * e;
  Vector3 out = target + (change + temp) * e;
  // A positive dot product means the step went past the real target. The result snaps to it and
  // the velocity drops to zero, so the next call doesn't carry the motion on.
  if (dot(originalTo - current, out - originalTo) > 0) {
    out = originalTo;
    velocity = deltaTime > 0 ? (out - originalTo) / deltaTime : zero();
  }
  return out;
}

Color Color::lerp(Color a, Color b, float t) {
  t = mathf::clamp01(t);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Quaternion Quaternion::operator*(const Quaternion& o) const {
  return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y + y * o.w + z * o.x - x * o.z,
          w * o.z + z * o.w + x * o.y - y * o.x, w * o.w - x * o.x - y * o.y - z * o.z};
}

// Rotates without building a matrix, using two cross products. The quaternion must have unit
// length, because the formula doesn't normalize it.
Vector3 Quaternion::operator*(Vector3 v) const {
  // v' = v + 2w(q×v) + 2q×(q×v)
  Vector3 q{x, y, z};
  Vector3 t = Vector3::cross(q, v) * 2.0f;
  return v + t * w + Vector3::cross(q, t);
}

Quaternion Quaternion::normalized() const {
  float m = std::sqrt(dot(*this, *this));
  if (m < 1e-12f) return identity();
  return {x / m, y / m, z / m, w / m};
}

// The conjugate divided by the squared length, so it also inverts quaternions that aren't unit
// length. For a unit quaternion n is 1 and only the vector part changes sign.
Quaternion Quaternion::inverse() const {
  float n = dot(*this, *this);
  if (n < 1e-12f) return identity();
  return {-x / n, -y / n, -z / n, w / n};
}

Quaternion Quaternion::euler(float xDeg, float yDeg, float zDeg) {
  // Applied z, then x, then y: q = qy * qx * qz.
  float hx = xDeg * kDeg2Rad * 0.5f, hy = yDeg * kDeg2Rad * 0.5f, hz = zDeg * kDeg2Rad * 0.5f;
  Quaternion qx{std::sin(hx), 0, 0, std::cos(hx)};
  Quaternion qy{0, std::sin(hy), 0, std::cos(hy)};
  Quaternion qz{0, 0, std::sin(hz), std::cos(hz)};
  return qy * qx * qz;
}

namespace {
// Brings an angle into 0 up to but not including 360. fmod keeps the sign of its input, so -30
// stays -30 and needs the added turn to become 330.
float wrap360(float deg) {
  float r = std::fmod(deg, 360.0f);
  if (r < 0) r += 360.0f;
  // Values a hair below 360 come from rounding of 0.
  if (r >= 360.0f - 1e-4f) r = 0.0f;
  return r;
}
}  // namespace

// Recovers the angles from the rotation matrix, where r12 is -sin(x). Since asin yields only -90
// to 90, a steeper pitch comes back as an equivalent set: euler(100, 0, 0) reads as (80, 180,
// 180).
Vector3 Quaternion::eulerAngles() const {
  Quaternion q = normalized();
  // Rotation matrix elements of R = Ry Rx Rz.
  float r00 = 1 - 2 * (q.y * q.y + q.z * q.z);
  float r02 = 2 * (q.x * q.z + q.w * q.y);
  float r10 = 2 * (q.x * q.y + q.w * q.z);
  float r11 = 1 - 2 * (q.x * q.x + q.z * q.z);
  float r12 = 2 * (q.y * q.z - q.w * q.x);
  float r20 = 2 * (q.x * q.z - q.w * q.y);
  float r22 = 1 - 2 * (q.x * q.x + q.y * q.y);
  float sx = mathf::clamp(-r12, -1.0f, 1.0f);
  float ex = std::asin(sx);
  float ey, ez;
  // Within about a quarter of a degree of straight up or down, cos(x) is nearly zero and the atan2
  // arguments used here lose their meaning. There y and z turn about the same line, so (90, 30,
  // 10) reads back as (90, 20, 0).
  if (std::fabs(sx) < 0.99999f) {
    ey = std::atan2(r02, r22);
    ez = std::atan2(r10, r11);
  } else {
    // Gimbal lock: put all of the turn into y.
    ey = std::atan2(-r20, r00);
    ez = 0.0f;
  }
  return {wrap360(ex * kRad2Deg), wrap360(ey * kRad2Deg), wrap360(ez * kRad2Deg)};
}

Quaternion Quaternion::angleAxis(float deg, Vector3 axis) {
  Vector3 n = axis.normalized();
  if (n == Vector3::zero()) return identity();
  float h = deg * kDeg2Rad * 0.5f;
  float s = std::sin(h);
  return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

void Quaternion::toAngleAxis(float& deg, Vector3& axis) const {
  Quaternion q = normalized();
  // q and -q are the same rotation; choosing the one with w at or above 0 keeps the reported angle
  // within 0 to 180.
  if (q.w < 0) q = {-q.x, -q.y, -q.z, -q.w};
  float s = std::sqrt(std::max(0.0f, 1 - q.w * q.w));
  deg = 2.0f * std::acos(mathf::clamp(q.w, -1.0f, 1.0f)) * kRad2Deg;
  // With almost no rotation the axis is undefined and s is too small to divide by, so right is
  // given as a valid unit axis.
  axis = s < 1e-6f ? Vector3::right() : Vector3{q.x / s, q.y / s, q.z / s};
}

namespace {
// Converts an orthonormal basis to a quaternion. Each branch takes the square root for a component
// known to be large, then derives the other three by dividing by s, which is four times that
// component. Using the trace branch for every input would divide by nearly zero for half turns,
// where w vanishes.
Quaternion fromBasis(Vector3 xa, Vector3 ya, Vector3 za) {
  // Columns xa, ya, za of a rotation matrix.
  float m00 = xa.x, m01 = ya.x, m02 = za.x;
  float m10 = xa.y, m11 = ya.y, m12 = za.y;
  float m20 = xa.z, m21 = ya.z, m22 = za.z;
  float trace = m00 + m11 + m22;
  Quaternion q;
  if (trace > 0) {
    float s = std::sqrt(trace + 1.0f) * 2;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.normalized();
}
}  // namespace

Quaternion Quaternion::lookRotation(Vector3 forward, Vector3 up) {
  Vector3 f = forward.normalized();
  if (f == Vector3::zero()) return identity();
  // Up crossed with forward gives right in this left-handed system. The given up is only a hint:
  // the true up is computed below from f and r, so the basis stays orthogonal even when up is
  // tilted.
  Vector3 r = Vector3::cross(up, f);
  if (r.sqrMagnitude() < 1e-12f) {
    // Looking along the up axis: any right axis will do; keep it stable.
    r = Vector3::cross(std::fabs(f.y) < 0.99f ? Vector3::up() : Vector3::forward(), f);
    if (r.sqrMagnitude() < 1e-12f) r = Vector3::right();
  }
  r = r.normalized();
  Vector3 u = Vector3::cross(f, r);
  return fromBasis(r, u, f);
}

Quaternion Quaternion::fromToRotation(Vector3 from, Vector3 to) {
  Vector3 a = from.normalized(), b = to.normalized();
  if (a == Vector3::zero() || b == Vector3::zero()) return identity();
  float d = Vector3::dot(a, b);
  if (d >= 1.0f - 1e-6f) return identity();
  // For opposite vectors the cross product vanishes and w would be 0, leaving nothing to
  // normalize. Any axis perpendicular to a will serve for the half turn; up is used when a lies
  // along right.
  if (d <= -1.0f + 1e-6f) {
    Vector3 axis = Vector3::cross(Vector3::right(), a);
    if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::cross(Vector3::up(), a);
    return angleAxis(180.0f, axis);
  }
  Vector3 c = Vector3::cross(a, b);
  // Adding 1 to the cosine yields the half-angle quaternion after normalizing, with no
  // trigonometry. Right to up gives (0,0,1,1), which normalizes to 90 degrees about z.
  return Quaternion{c.x, c.y, c.z, 1.0f + d}.normalized();
}

float Quaternion::angle(const Quaternion& a, const Quaternion& b) {
  float d = std::min(std::fabs(dot(a.normalized(), b.normalized())), 1.0f);
  // The absolute value treats q and -q as equal. Close to 1, acos magnifies float noise, so
  // rotations less than about 0.16 degrees apart count as identical.
  return d > 1.0f - 1e-6f ? 0.0f : 2.0f * std::acos(d) * kRad2Deg;
}

Quaternion Quaternion::slerpUnclamped(const Quaternion& a, const Quaternion& bIn, float t) {
  Quaternion b = bIn;
  float d = dot(a, b);
  // A negative dot product means b lies on the far side of the 4D sphere. Negating it keeps the
  // rotation but makes the blend take the shorter way round.
  if (d < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  // Inputs this close, about 3.6 degrees of rotation or less, make sin(theta) small enough to
  // spoil the divisions below, and a straight blend is practically the same there.
  if (d > 0.9995f) return lerp(a, b, t);
  float theta = std::acos(mathf::clamp(d, -1.0f, 1.0f));
  float s = std::sin(theta);
  float wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
  return Quaternion{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}.normalized();
}

Quaternion Quaternion::slerp(const Quaternion& a, const Quaternion& b, float t) {
  return slerpUnclamped(a, b, mathf::clamp01(t));
}

// Blends components along the shorter way and renormalizes. It is cheaper than slerp, but the
// turning speed isn't constant across t.
Quaternion Quaternion::lerp(const Quaternion& a, const Quaternion& bIn, float t) {
  Quaternion b = dot(a, bIn) < 0 ? Quaternion{-bIn.x, -bIn.y, -bIn.z, -bIn.w} : bIn;
  t = mathf::clamp01(t);
  return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}
      .normalized();
}

Quaternion Quaternion::rotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees) {
  float a = angle(from, to);
  // Avoids dividing by zero and finishes exactly on the target. Otherwise the allowed share of the
  // angle becomes t: 10 degrees of a 40 degree gap gives 0.25.
  if (a == 0.0f) return to;
  return slerpUnclamped(from, to, std::min(1.0f, maxDegrees / a));
}

bool Bounds::contains(Vector3 p) const {
  Vector3 lo = min(), hi = max();
  return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

bool Bounds::intersects(const Bounds& o) const {
  Vector3 a0 = min(), a1 = max(), b0 = o.min(), b1 = o.max();
  return a0.x <= b1.x && a1.x >= b0.x && a0.y <= b1.y && a1.y >= b0.y && a0.z <= b1.z && a1.z >= b0.z;
}

// Grows the box just enough to include p. A default box is a point at the origin, so growing from
// one keeps the origin inside; start from a box at the first point to avoid that.
void Bounds::encapsulate(Vector3 p) { setMinMax(Vector3::min(min(), p), Vector3::max(max(), p)); }

void Bounds::encapsulate(const Bounds& o) {
  encapsulate(o.min());
  encapsulate(o.max());
}

// Narrows the interval of ray distances inside the x, y and z slabs in turn; the box is hit when
// something remains. An origin inside the box gives 0, and a box wholly behind the ray gives -1.
float Bounds::intersectRay(const Ray& ray) const {
  Vector3 lo = min(), hi = max();
  float tmin = -std::numeric_limits<float>::infinity(), tmax = std::numeric_limits<float>::infinity();
  for (int i = 0; i < 3; ++i) {
    float o = ray.origin[i], d = ray.direction[i];
    // A ray parallel to this pair of faces never crosses them, so it either stays between them or
    // misses outright. Skipping the axis also avoids dividing by zero.
    if (std::fabs(d) < 1e-12f) {
      if (o < lo[i] || o > hi[i]) return -1.0f;
      continue;
    }
    float t1 = (lo[i] - o) / d, t2 = (hi[i] - o) / d;
    if (t1 > t2) std::swap(t1, t2);
    tmin = std::max(tmin, t1);
    tmax = std::min(tmax, t2);
    if (tmin > tmax) return -1.0f;
  }
  if (tmax < 0) return -1.0f;
  return std::max(tmin, 0.0f);
}

Matrix4x4 Matrix4x4::translate(Vector3 t) {
  Matrix4x4 r;
  r.at(0, 3) = t.x;
  r.at(1, 3) = t.y;
  r.at(2, 3) = t.z;
  return r;
}

Matrix4x4 Matrix4x4::rotate(const Quaternion& qIn) {
  Quaternion q = qIn.normalized();
  Matrix4x4 r;
  r.at(0, 0) = 1 - 2 * (q.y * q.y + q.z * q.z);
  r.at(0, 1) = 2 * (q.x * q.y - q.w * q.z);
  r.at(0, 2) = 2 * (q.x * q.z + q.w * q.y);
  r.at(1, 0) = 2 * (q.x * q.y + q.w * q.z);
  r.at(1, 1) = 1 - 2 * (q.x * q.x + q.z * q.z);
  r.at(1, 2) = 2 * (q.y * q.z - q.w * q.x);
  r.at(2, 0) = 2 * (q.x * q.z - q.w * q.y);
  r.at(2, 1) = 2 * (q.y * q.z + q.w * q.x);
  r.at(2, 2) = 1 - 2 * (q.x * q.x + q.y * q.y);
  return r;
}

Matrix4x4 Matrix4x4::scale(Vector3 s) {
  Matrix4x4 r;
  r.at(0, 0) = s.x;
  r.at(1, 1) = s.y;
  r.at(2, 2) = s.z;
  return r;
}

// Read right to left for column vectors: scale first, then rotate, then move. Another order would
// scale or rotate the translation too.
Matrix4x4 Matrix4x4::trs(Vector3 t, const Quaternion& q, Vector3 s) { return translate(t) * rotate(q) * scale(s); }

Matrix4x4 Matrix4x4::perspective(float fovYDeg, float aspect, float zNear, float zFar) {
  Matrix4x4 r;
  float f = 1.0f / std::tan(fovYDeg * kDeg2Rad * 0.5f);
  r.at(0, 0) = f / aspect;
  r.at(1, 1) = f;
  r.at(2, 2) = (zFar + zNear) / (zFar - zNear);
  r.at(2, 3) = -2.0f * zFar * zNear / (zFar - zNear);
  // Copies view z into w, so multiplyPoint's divide shrinks distant points. With the z row above,
  // zNear maps to -1 and zFar to +1.
  r.at(3, 2) = 1.0f;
  r.at(3, 3) = 0.0f;
  return r;
}

Matrix4x4 Matrix4x4::ortho(float left, float right, float bottom, float top, float zNear, float zFar) {
  Matrix4x4 r;
  r.at(0, 0) = 2.0f / (right - left);
  r.at(1, 1) = 2.0f / (top - bottom);
  r.at(2, 2) = 2.0f / (zFar - zNear);
  r.at(0, 3) = -(right + left) / (right - left);
  r.at(1, 3) = -(top + bottom) / (top - bottom);
  r.at(2, 3) = -(zFar + zNear) / (zFar - zNear);
  return r;
}

Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
  Matrix4x4 r;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += at(row, k) * o.at(k, col);
      r.at(row, col) = s;
    }
  return r;
}

Vector4 Matrix4x4::multiply(Vector4 v) const {
  return {at(0, 0) * v.x + at(0, 1) * v.y + at(0, 2) * v.z + at(0, 3) * v.w,
          at(1, 0) * v.x + at(1, 1) * v.y + at(1, 2) * v.z + at(1, 3) * v.w,
          at(2, 0) * v.x + at(2, 1) * v.y + at(2, 2) * v.z + at(2, 3) * v.w,
          at(3, 0) * v.x + at(3, 1) * v.y + at(3, 2) * v.z + at(3, 3) * v.w};
}

Vector3 Matrix4x4::multiplyPoint(Vector3 p) const {
  Vector4 r = multiply({p.x, p.y, p.z, 1});
  // A w of zero marks a point with no finite projection; dividing by 1 instead keeps infinities
  // and NaN out of the result.
  float w = r.w != 0 ? r.w : 1.0f;
  return {r.x / w, r.y / w, r.z / w};
}

// Leaves out the divide, so it suits matrices whose last row is 0, 0, 0, 1, such as those from
// trs.
Vector3 Matrix4x4::multiplyPoint3x4(Vector3 p) const {
  Vector4 r = multiply({p.x, p.y, p.z, 1});
  return {r.x, r.y, r.z};
}

// The zero w cancels the translation column, so directions are rotated and scaled but not moved.
Vector3 Matrix4x4::multiplyVector(Vector3 v) const {
  Vector4 r = multiply({v.x, v.y, v.z, 0});
  return {r.x, r.y, r.z};
}

Matrix4x4 Matrix4x4::transpose() const {
  Matrix4x4 r;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) r.at(row, col) = at(col, row);
  return r;
}

Matrix4x4 Matrix4x4::inverse() const {
  // Gauss-Jordan elimination with partial pivoting, in double for accuracy.
  double a[4][8];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      a[r][c] = at(r, c);
      a[r][c + 4] = r == c ? 1.0 : 0.0;
    }
  for (int c = 0; c < 4; ++c) {
    int pivot = c;
    // Taking the largest remaining entry as pivot limits rounding error and gets past a zero on
    // the diagonal of a matrix that is still invertible.
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
    if (std::fabs(a[pivot][c]) < 1e-12) return Matrix4x4{};  // singular: identity, as engines do
    if (pivot != c)
      for (int k = 0; k < 8; ++k) std::swap(a[c][k], a[pivot][k]);
    double inv = 1.0 / a[c][c];
    for (int k = 0; k < 8; ++k) a[c][k] *= inv;
    for (int r = 0; r < 4; ++r)
      if (r != c) {
        // f must be saved first, because the loop overwrites a[r][c] on its way across the row.
        double f = a[r][c];
        for (int k = 0; k < 8; ++k) a[r][k] -= f * a[c][k];
      }
  }
  Matrix4x4 out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out.at(r, c) = static_cast<float>(a[r][c + 4]);
  return out;
}

bool Matrix4x4::operator==(const Matrix4x4& o) const {
  for (int i = 0; i < 16; ++i)
    if (m[i] != o.m[i]) return false;
  return true;
}

namespace mathf {

float repeat(float t, float length) {
  if (length == 0) return 0;
  // floor makes negative input wrap upwards: repeat(-1, 3) is -1 + 3 = 2. The clamp catches
  // rounding that would land slightly outside the range.
  return clamp(t - std::floor(t / length) * length, 0.0f, length);
}

float pingPong(float t, float length) {
  // One full there-and-back is two lengths. With length 3, t = 4 is on the way back and gives 3 -
  // |4 - 3| = 2.
  t = repeat(t, length * 2.0f);
  return length - std::fabs(t - length);
}

float deltaAngle(float current, float target) {
  float d = repeat(target - current, 360.0f);
  // Over half a turn is shorter the other way: from 10 to 350 is 340, which becomes -20. An exact
  // half turn stays +180.
  if (d > 180.0f) d -= 360.0f;
  return d;
}

float lerpAngle(float a, float b, float t) { return a + deltaAngle(a, b) * clamp01(t); }

float moveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + sign(target - current) * maxDelta;
}

float moveTowardsAngle(float current, float target, float maxDelta) {
  float d = deltaAngle(current, target);
  // Close enough returns the target as given. Otherwise the step runs towards current + d and
  // isn't wrapped, so 350 moving 15 towards 10 gives 365.
  if (-maxDelta < d && d < maxDelta) return target;
  return moveTowards(current, current + d, maxDelta);
}

// Scalar form of the vector spring, with the speed limit applied by a clamp. From 0 to 10 at rest,
// with smoothTime 0.5 and deltaTime 0.1, one step gives about 0.62 and a velocity of about 10.7.
float smoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime, float maxSpeed) {
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * deltaTime;
  float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float originalTo = target;
  float maxChange = maxSpeed * smoothTime;
  change = clamp(change, -maxChange, maxChange);
  target = current - change;
  float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * e;
  float out = target + (change + temp) * e;
  if ((originalTo - current > 0.0f) == (out > originalTo)) {
    out = originalTo;
    velocity = deltaTime > 0 ? (out - originalTo) / deltaTime : 0.0f;
  }
  return out;
}

float smoothDampAngle(float current, float target, float& velocity, float smoothTime, float deltaTime,
                      float maxSpeed) {
  // Moves the target to the equivalent angle nearest current, so the spring takes the short way
  // round. The result can therefore lie outside 0 to 360.
  target = current + deltaAngle(current, target);
  return smoothDamp(current, target, velocity, smoothTime, deltaTime, maxSpeed);
}

float smoothStep(float from, float to, float t) {
  t = clamp01(t);
  // The cubic 3t² - 2t³ has zero slope at both ends, which eases in and out: t = 0.25 becomes
  // about 0.156.
  t = -2.0f * t * t * t + 3.0f * t * t;
  return to * t + from * (1.0f - t);
}

bool approximately(float a, float b) {
  // The tolerance grows with the larger magnitude, so 1000 and 1000.0005 match. The fixed floor,
  // just under 1e-6, takes over for small values, where a relative tolerance would shrink to
  // nothing.
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1.1920929e-7f * 8.0f);
}

}  // namespace mathf
}  // namespace tesslar
