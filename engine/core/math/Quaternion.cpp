/*
 * Converts between quaternions and Euler angles, angle-axis, direction pairs and 3x3 matrices, and
 * interpolates between rotations. The 3x3 matrix, indexed [row][column], is the common
 * intermediate: direction-based constructors build one and hand it to FromRotationMatrix, while
 * eulerAngles() reads its angles from the output of ToRotationMatrix. The conversions out of a
 * quaternion expect unit length and do not normalise first.
 */
#include "engine/core/math/Quaternion.h"

namespace engine {
namespace {

// The native SetFromToRotation (Möller & Hughes, "Efficiently building a matrix to rotate one
// vector to another"); from and to are unit vectors.
void FromToMatrix(Vector3 from, Vector3 to, float m[3][3]) {
    // Near-parallel inputs take the reflection path, because the general formula divides by 1 + e,
    // which reaches 0 for opposite vectors.
    constexpr float kEps = 0.000001f;
    float e = Vector3::Dot(from, to);
    float f = std::fabs(e);
    if (f > 1.0f - kEps) {
        // Parallel or antiparallel: reflect through the coordinate axis most orthogonal to `from`.
        Vector3 ax = {std::fabs(from.x), std::fabs(from.y), std::fabs(from.z)};
        Vector3 xa;
        if (ax.x < ax.y) {
            xa = ax.x < ax.z ? Vector3{1, 0, 0} : Vector3{0, 0, 1};
        } else {
            xa = ax.y < ax.z ? Vector3{0, 1, 0} : Vector3{0, 0, 1};
        }
        // Two reflections, `from` to `xa` and `xa` to `to`, make one rotation. Choosing the axis
        // of the smallest component keeps u and v well away from zero length. For (0,0,1) to
        // (0,0,-1), xa is Y and the result is diag(1,-1,-1), a half turn about X.
        Vector3 u = xa - from, v = xa - to;
        float c1 = 2.0f / Vector3::Dot(u, u);
        float c2 = 2.0f / Vector3::Dot(v, v);
        float c3 = c1 * c2 * Vector3::Dot(u, v);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                m[i][j] = -c1 * u[i] * u[j] - c2 * v[i] * v[j] + c3 * v[i] * u[j];
            }
            m[i][i] += 1.0f;
        }
        return;
    }
    // Here e is the cosine and v is the axis times the sine. X to Y gives e = 0, v = (0,0,1) and h
    // = 1, a quarter turn about Z.
    Vector3 v = Vector3::Cross(from, to);
    float h = 1.0f / (1.0f + e);
    float hvx = h * v.x, hvz = h * v.z, hvxy = hvx * v.y, hvxz = hvx * v.z, hvyz = hvz * v.y;
    m[0][0] = e + hvx * v.x;
    m[0][1] = hvxy - v.z;
    m[0][2] = hvxz + v.y;
    m[1][0] = hvxy + v.z;
    m[1][1] = e + h * v.y * v.y;
    m[1][2] = hvyz - v.x;
    m[2][0] = hvxz - v.y;
    m[2][1] = hvyz + v.x;
    m[2][2] = e + hvz * v.z;
}

// Adds or removes a full turn when an angle is just below 0 or just below 2π (native MakePositive).
float MakePositiveRad(float a) {
    constexpr float negativeFlip = -0.0001f;
    constexpr float positiveFlip = Mathf::PI * 2.0f - 0.0001f;
    if (a < negativeFlip) return a + 2.0f * Mathf::PI;
    if (a > positiveFlip) return a - 2.0f * Mathf::PI;
    return a;
}
// The tolerance is the radian one converted, about 0.0057 degrees, so rounding noise just below 0
// is not turned into nearly 360.
float MakePositiveDeg(float a) {
    constexpr float negativeFlip = -0.0001f * Mathf::Rad2Deg;
    constexpr float positiveFlip = 360.0f + negativeFlip;
    if (a < negativeFlip) return a + 360.0f;
    if (a > positiveFlip) return a - 360.0f;
    return a;
}

}  // namespace

// Applied to a vector, the product turns about Z first, then X, then Y; eulerAngles() relies on
// this same order. The half angles come from the quaternion form.
Quaternion Quaternion::FromEulerRad(Vector3 rad) {
    float cx = std::cos(rad.x * 0.5f), sx = std::sin(rad.x * 0.5f);
    float cy = std::cos(rad.y * 0.5f), sy = std::sin(rad.y * 0.5f);
    float cz = std::cos(rad.z * 0.5f), sz = std::sin(rad.z * 0.5f);
    Quaternion qx(sx, 0.0f, 0.0f, cx), qy(0.0f, sy, 0.0f, cy), qz(0.0f, 0.0f, sz, cz);
    return (qy * qx) * qz;
}

Vector3 Quaternion::eulerAngles() const {
    float m[3][3];
    ToRotationMatrix(m);
    // M = Ry * Rx * Rz, so m[1][2] = -sin(x) (geometrictools.com "EulerAngles", YXZ).
    Vector3 v;
    // Near the poles the terms used for y and z shrink towards 0. The 0.999 limit corresponds to
    // about 87.4 degrees, beyond which x snaps to 90 and z to 0, with y taking the whole remaining
    // turn.
    if (m[1][2] < 0.999f) {
        if (m[1][2] > -0.999f) {
            v.x = std::asin(-m[1][2]);
            v.y = std::atan2(m[0][2], m[2][2]);
            v.z = std::atan2(m[1][0], m[1][1]);
        } else {  // x = +90°: only y - z is determined
            v.x = Mathf::PI * 0.5f;
            v.y = std::atan2(m[0][1], m[0][0]);
            v.z = 0.0f;
        }
    } else {  // x = -90°: only y + z is determined
        v.x = -Mathf::PI * 0.5f;
        v.y = std::atan2(-m[0][1], m[0][0]);
        v.z = 0.0f;
    }
    // An x of -90 degrees comes out as 270.
    v = {MakePositiveRad(v.x), MakePositiveRad(v.y), MakePositiveRad(v.z)};
    v *= Mathf::Rad2Deg;
    return {MakePositiveDeg(v.x), MakePositiveDeg(v.y), MakePositiveDeg(v.z)};
}

void Quaternion::ToAngleAxis(float& angleDeg, Vector3& axis) const {
    // Rounding can push w slightly past 1, where acos would give NaN.
    float cw = Mathf::Clamp(w, -1.0f, 1.0f);
    float angle = 2.0f * std::acos(cw);
    float s2 = 1.0f - cw * cw;
    // With no usable sine the axis is undefined, so X is reported. For w = 0.7071 the angle is 90
    // degrees and the vector part is scaled by 1.414.
    if (std::fabs(angle) < 0.000001f || !(s2 > 0.0f)) {
        axis = Vector3::right();
    } else {
        float div = 1.0f / std::sqrt(s2);
        axis = {x * div, y * div, z * div};
    }
    angleDeg = angle * Mathf::Rad2Deg;
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 upwards) {
    float mag = forward.magnitude();
    if (mag < Vector3::kEpsilon) return identity();  // the reference engine also logs here
    Vector3 zAxis = forward / mag;
    Vector3 xAxis = Vector3::Cross(upwards, zAxis);
    float xMag = xAxis.magnitude();
    // When `upwards` is parallel to `forward` the cross product vanishes, and the code falls back
    // to the direct rotation from +Z to the direction, which ignores `upwards`.
    if (xMag >= Vector3::kEpsilon) {
        xAxis /= xMag;
        Vector3 yAxis = Vector3::Cross(zAxis, xAxis);
        if (std::fabs(yAxis.sqrMagnitude() - 1.0f) < 0.000001f) {
            float m[3][3] = {
                {xAxis.x, yAxis.x, zAxis.x}, {xAxis.y, yAxis.y, zAxis.y}, {xAxis.z, yAxis.z, zAxis.z}};
            return FromRotationMatrix(m);
        }
    }
    float m[3][3];
    FromToMatrix(Vector3::forward(), zAxis, m);
    return FromRotationMatrix(m);
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
    float fromMag = from.magnitude(), toMag = to.magnitude();
    if (fromMag < Vector3::kEpsilon || toMag < Vector3::kEpsilon) return identity();
    float m[3][3];
    FromToMatrix(from / fromMag, to / toMag, m);
    return FromRotationMatrix(m);
}

Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t) {
    float dot = Dot(a, b);
    // q and -q are the same rotation; negating b selects the shorter arc.
    if (dot < 0.0f) {
        dot = -dot;
        b = {-b.x, -b.y, -b.z, -b.w};
    }
    // Above 0.95 the sine in the divisor gets small, so linear interpolation takes over. With dot
    // 0 and t 0.5 both weights are 0.7071.
    if (dot < 0.95f) {
        float angle = std::acos(dot);
        float sinadiv = 1.0f / std::sin(angle);
        float sinat = std::sin(angle * t);
        float sinaomt = std::sin(angle * (1.0f - t));
        return {(a.x * sinaomt + b.x * sinat) * sinadiv, (a.y * sinaomt + b.y * sinat) * sinadiv,
                (a.z * sinaomt + b.z * sinat) * sinadiv, (a.w * sinaomt + b.w * sinat) * sinadiv};
    }
    return LerpUnclamped(a, b, t);
}

void Quaternion::ToRotationMatrix(float m[3][3]) const {
    float x2 = x * 2.0f, y2 = y * 2.0f, z2 = z * 2.0f;
    float xx = x * x2, yy = y * y2, zz = z * z2;
    float xy = x * y2, xz = x * z2, yz = y * z2;
    float wx = w * x2, wy = w * y2, wz = w * z2;
    m[0][0] = 1.0f - (yy + zz);
    m[0][1] = xy - wz;
    m[0][2] = xz + wy;
    m[1][0] = xy + wz;
    m[1][1] = 1.0f - (xx + zz);
    m[1][2] = yz - wx;
    m[2][0] = xz - wy;
    m[2][1] = yz + wx;
    m[2][2] = 1.0f - (xx + yy);
}

Quaternion Quaternion::FromRotationMatrix(const float m[3][3]) {
    Quaternion q;
    float trace = m[0][0] + m[1][1] + m[2][2];
    // For a rotation matrix trace + 1 equals 4w². A quarter turn about Z has trace 1, so root is
    // 1.414 and w and z both become 0.7071.
    if (trace > 0.0f) {
        float root = std::sqrt(trace + 1.0f);  // 2w
        q.w = 0.5f * root;
        root = 0.5f / root;  // 1/(4w)
        q.x = (m[2][1] - m[1][2]) * root;
        q.y = (m[0][2] - m[2][0]) * root;
        q.z = (m[1][0] - m[0][1]) * root;
    } else {
        constexpr int next[3] = {1, 2, 0};
        int i = 0;
        // Picks the largest diagonal entry, hence the largest of x, y and z, which keeps the later
        // division by root away from 0. For diag(1,-1,-1), i is 0, root is 2 and x is 1.
        if (m[1][1] > m[0][0]) i = 1;
        if (m[2][2] > m[i][i]) i = 2;
        int j = next[i];
        int k = next[j];
        float root = std::sqrt(m[i][i] - m[j][j] - m[k][k] + 1.0f);
        float* quat[3] = {&q.x, &q.y, &q.z};
        *quat[i] = 0.5f * root;
        root = 0.5f / root;
        q.w = (m[k][j] - m[j][k]) * root;
        *quat[j] = (m[j][i] + m[i][j]) * root;
        *quat[k] = (m[k][i] + m[i][k]) * root;
    }
    // Removes the length error left by rounding or a slightly non-orthogonal matrix.
    return Normalize(q);
}

}  // namespace engine
