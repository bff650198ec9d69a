/*
 * Defines small value types that are copied freely, with short operations inline and the longer
 * ones declared for the source file. Vectors feed the rest: quaternions rotate them, rays and
 * bounds are built from them, and matrices transform them as points or directions. Operators
 * return new values, while compound assignments and the Bounds setters change the object in place.
 * Default construction gives a usable neutral value, such as the zero vector or the identity
 * rotation and matrix.
 */
#pragma once
// Vectors, quaternions, colours, rays, bounds and matrices.
// Left-handed, +y up, +z forward, +x right; a positive yaw turns +z toward +x.
// Euler angles are degrees applied z, then x, then y, and read back in 0…360.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tesslar {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;
// Length at or below which the vector normalized() functions treat a vector as having no
// direction.
inline constexpr float kEpsilon = 1e-5f;

struct Vector2 {
  float x = 0, y = 0;
  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
  static constexpr Vector2 zero() { return {0, 0}; }
  static constexpr Vector2 one() { return {1, 1}; }
  static constexpr Vector2 up() { return {0, 1}; }
  static constexpr Vector2 right() { return {1, 0}; }
  constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2 operator-() const { return {-x, -y}; }
  constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
  Vector2& operator+=(Vector2 o) { return *this = *this + o; }
  Vector2& operator-=(Vector2 o) { return *this = *this - o; }
  Vector2& operator*=(float s) { return *this = *this * s; }
  // Exact comparison of components, with no tolerance. It still works as a test for a failed
  // normalized(), which returns exactly zero().
  constexpr bool operator==(const Vector2&) const = default;
  float sqrMagnitude() const { return x * x + y * y; }
  float magnitude() const { return std::sqrt(sqrMagnitude()); }
  // A vector too short to have a reliable direction gives zero rather than NaN or a huge value, so
  // callers must be ready for a result that isn't unit length.
  Vector2 normalized() const {
    float m = magnitude();
    return m > kEpsilon ? *this / m : zero();
  }
  static float dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
  static float distance(Vector2 a, Vector2 b) { return (a - b).magnitude(); }
  static Vector2 lerp(Vector2 a, Vector2 b, float t);
  static Vector2 moveTowards(Vector2 a, Vector2 b, float maxDelta);
  static float angle(Vector2 a, Vector2 b);        // unsigned, degrees
  static float signedAngle(Vector2 a, Vector2 b);  // counter-clockwise positive
};
constexpr Vector2 operator*(float s, Vector2 v) { return v * s; }

struct Vector3 {
  float x = 0, y = 0, z = 0;
  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  // Being implicit, this lets a Vector2 go wherever a Vector3 is expected, placed on the z = 0
  // plane; xy() goes back and drops z.
  constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}  // NOLINT: as engines convert implicitly
  static constexpr Vector3 zero() { return {0, 0, 0}; }
  static constexpr Vector3 one() { return {1, 1, 1}; }
  static constexpr Vector3 up() { return {0, 1, 0}; }
  static constexpr Vector3 down() { return {0, -1, 0}; }
  static constexpr Vector3 right() { return {1, 0, 0}; }
  static constexpr Vector3 left() { return {-1, 0, 0}; }
  static constexpr Vector3 forward() { return {0, 0, 1}; }
  static constexpr Vector3 back() { return {0, 0, -1}; }
  constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vector3& operator+=(Vector3 o) { return *this = *this + o; }
  Vector3& operator-=(Vector3 o) { return *this = *this - o; }
  Vector3& operator*=(float s) { return *this = *this * s; }
  constexpr bool operator==(const Vector3&) const = default;
  constexpr Vector2 xy() const { return {x, y}; }
  // Lets loops such as the one in Bounds::intersectRay run over the axes. Valid indices are 0 to
  // 2; there is no range check, and other values select z.
  float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
  float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  float sqrMagnitude() const { return x * x + y * y + z * z; }
  float magnitude() const { return std::sqrt(sqrMagnitude()); }
  Vector3 normalized() const {
    float m = magnitude();
    return m > kEpsilon ? *this / m : zero();
  }
  static float dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  // The order matters: swapping the arguments flips the result. Right crossed with up gives
  // forward, and parallel vectors give zero, which lookRotation uses to detect a useless up hint.
  static Vector3 cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  // Multiplies component by component, unlike dot, which sums the products.
  static Vector3 scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static float distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }
  static Vector3 lerp(Vector3 a, Vector3 b, float t);
  // Without the clamp, t outside 0 to 1 continues along the line: t = 2 gives the point as far
  // beyond b as b is from a.
  static Vector3 lerpUnclamped(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
  static Vector3 moveTowards(Vector3 a, Vector3 b, float maxDelta);
  static float angle(Vector3 a, Vector3 b);  // unsigned, degrees
  static float signedAngle(Vector3 from, Vector3 to, Vector3 axis);
  static Vector3 project(Vector3 v, Vector3 onNormal);
  static Vector3 projectOnPlane(Vector3 v, Vector3 planeNormal);
  static Vector3 reflect(Vector3 direction, Vector3 normal);
  static Vector3 min(Vector3 a, Vector3 b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }
  static Vector3 max(Vector3 a, Vector3 b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }
  // The velocity is both input and output: keep one variable per smoothed value, start it at zero
  // and leave it alone between calls. The infinite default for maxSpeed turns the speed limit off.
  static Vector3 smoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime, float deltaTime,
                            float maxSpeed = std::numeric_limits<float>::infinity());
};
constexpr Vector3 operator*(float s, Vector3 v) { return v * s; }

// A plain aggregate for homogeneous coordinates. In Matrix4x4::multiply a w of 1 makes it a point,
// which translation moves, and 0 a direction, which it doesn't.
struct Vector4 {
  float x = 0, y = 0, z = 0, w = 0;
  constexpr bool operator==(const Vector4&) const = default;
};

// Channels are floats with 1 as full strength, and nothing here clamps them, so values above 1
// survive. Alpha defaults to opaque, which means a default Color is black, not transparent.
struct Color {
  float r = 0, g = 0, b = 0, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
  static constexpr Color red() { return {1, 0, 0, 1}; }
  static constexpr Color green() { return {0, 1, 0, 1}; }
  static constexpr Color blue() { return {0, 0, 1, 1}; }
  static constexpr Color grey() { return {0.5f, 0.5f, 0.5f, 1}; }
  constexpr bool operator==(const Color&) const = default;
  static Color lerp(Color a, Color b, float t);
  // Weighted by how bright each channel looks to the eye. The weights add up to 1, so white stays
  // 1, and alpha has no part in it.
  float grayscale() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
};

// A rotation stored as (axis * sin(half angle), cos(half angle)); the default is no rotation.
// Ninety degrees about up is roughly (0, 0.707, 0, 0.707).
struct Quaternion {
  float x = 0, y = 0, z = 0, w = 1;
  constexpr Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  static constexpr Quaternion identity() { return {0, 0, 0, 1}; }
  // Compares components exactly, so q and -q differ here although they rotate alike. Use angle()
  // to ask whether two rotations are the same.
  constexpr bool operator==(const Quaternion&) const = default;
  Quaternion operator*(const Quaternion& o) const;  // o first, then this
  Vector3 operator*(Vector3 v) const;               // rotate v
  Quaternion normalized() const;
  Quaternion inverse() const;
  Vector3 eulerAngles() const;  // degrees in 0…360
  static Quaternion euler(float xDeg, float yDeg, float zDeg);
  static Quaternion euler(Vector3 deg) { return euler(deg.x, deg.y, deg.z); }
  static Quaternion angleAxis(float deg, Vector3 axis);
  void toAngleAxis(float& deg, Vector3& axis) const;
  // Turns +z onto forward and +y as near to up as that allows. Neither argument needs unit length,
  // and a zero forward gives identity.
  static Quaternion lookRotation(Vector3 forward, Vector3 up = Vector3::up());
  static Quaternion fromToRotation(Vector3 from, Vector3 to);
  static float dot(const Quaternion& a, const Quaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
  static float angle(const Quaternion& a, const Quaternion& b);  // degrees
  static Quaternion slerp(const Quaternion& a, const Quaternion& b, float t);
  static Quaternion slerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
  static Quaternion lerp(const Quaternion& a, const Quaternion& b, float t);
  static Quaternion rotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees);
};

struct Ray {
  Vector3 origin;
  Vector3 direction{0, 0, 1};
  Ray() = default;
  // Unit length is what makes t in getPoint and the result of intersectRay real distances.
  // Assigning direction directly skips this step, so normalize it first.
  Ray(Vector3 o, Vector3 d) : origin(o), direction(d.normalized()) {}
  Vector3 getPoint(float distance) const { return origin + direction * distance; }
};

struct Bounds {
  Vector3 center;
  // Half the size on each axis, while the constructor takes the full size: a size of (2,2,2)
  // stores (1,1,1).
  Vector3 extents;
  Bounds() = default;
  Bounds(Vector3 c, Vector3 size) : center(c), extents(size * 0.5f) {}
  Vector3 size() const { return extents * 2.0f; }
  Vector3 min() const { return center - extents; }
  Vector3 max() const { return center + extents; }
  void setMinMax(Vector3 lo, Vector3 hi) {
    // extents must be set first, because the centre is derived from it. With lo = 2 and hi = 6 on
    // an axis, extents is 2 and the centre 4. Expects lo at or below hi on each axis.
    extents = (hi - lo) * 0.5f;
    center = lo + extents;
  }
  bool contains(Vector3 p) const;
  bool intersects(const Bounds& o) const;
  void encapsulate(Vector3 p);
  void encapsulate(const Bounds& o);
  // Distance along the ray to the box, or a negative number when it misses.
  float intersectRay(const Ray& ray) const;
  bool operator==(const Bounds&) const = default;
};

// Column-major 4×4 matrix acting on column vectors.
struct Matrix4x4 {
  // Starts as identity, which the builders rely on: translate, scale and the others write only the
  // entries that differ. Translation sits in m[12] to m[14].
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // Use this rather than indexing m, since the layout runs down the columns: row 0, column 3 is
  // m[12].
  float& at(int row, int col) { return m[col * 4 + row]; }
  float at(int row, int col) const { return m[col * 4 + row]; }
  static Matrix4x4 identity() { return {}; }
  static Matrix4x4 translate(Vector3 t);
  static Matrix4x4 rotate(const Quaternion& q);
  static Matrix4x4 scale(Vector3 s);
  static Matrix4x4 trs(Vector3 t, const Quaternion& r, Vector3 s);
  // Projection matrices for a left-handed view space looking down +z, to OpenGL clip space.
  static Matrix4x4 perspective(float fovYDeg, float aspect, float zNear, float zFar);
  static Matrix4x4 ortho(float left, float right, float bottom, float top, float zNear, float zFar);
  // The right-hand matrix acts on a vector first, so a projection goes to the left of a view
  // matrix.
  Matrix4x4 operator*(const Matrix4x4& o) const;
  Vector3 multiplyPoint(Vector3 p) const;  // with the perspective divide
  Vector3 multiplyPoint3x4(Vector3 p) const;
  Vector3 multiplyVector(Vector3 v) const;
  Vector4 multiply(Vector4 v) const;
  Matrix4x4 inverse() const;
  Matrix4x4 transpose() const;
  bool operator==(const Matrix4x4& o) const;
};

// Scalar helpers. Angles in degrees.
namespace mathf {
// Tests the lower limit first and expects lo to be no greater than hi. NaN fails both comparisons
// and passes through unchanged.
inline float clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float clamp01(float v) { return clamp(v, 0.0f, 1.0f); }
inline float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
inline float lerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// The reverse of lerp: for a = 10, b = 20 and v = 15 it gives 0.5. It also works when a is above
// b, and an empty range gives 0 instead of dividing by zero.
inline float inverseLerp(float a, float b, float v) { return a != b ? clamp01((v - a) / (b - a)) : 0.0f; }
float repeat(float t, float length);
float pingPong(float t, float length);
float deltaAngle(float current, float target);  // shortest signed difference, −180…180
float lerpAngle(float a, float b, float t);
float moveTowards(float current, float target, float maxDelta);
float moveTowardsAngle(float current, float target, float maxDelta);
float smoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = std::numeric_limits<float>::infinity());
float smoothDampAngle(float current, float target, float& velocity, float smoothTime, float deltaTime,
                      float maxSpeed = std::numeric_limits<float>::infinity());
float smoothStep(float from, float to, float t);
bool approximately(float a, float b);
// Zero counts as positive, so the result is never 0 and can't cancel a product.
inline float sign(float v) { return v >= 0 ? 1.0f : -1.0f; }
}  // namespace mathf

}  // namespace tesslar
