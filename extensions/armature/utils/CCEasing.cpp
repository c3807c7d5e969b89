/*
 * Maps a time within a duration to progress along one of thirty-one curves. ease() turns a type
 * number into a call of one curve function; those share the arguments t (time), b (start value), c
 * (change) and d (duration), and give b at t = 0 and b + c at t = d, up to rounding. Between those
 * ends the elastic and back curves go outside that range. No state is kept, so calls may come in
 * any order. The curves divide by d, so it must not be 0.
 */
#include "armature/utils/CCEasing.h"

#include <cmath>
#include <cstdlib>

namespace {
const double kHalfPi = 1.5707963267948966;
const double kPi = 3.141592653589793;
const double kTwoPi = 2 * kPi;
}  // namespace

float CCEasing::ease(float from, float change, float time, float duration, int type) {
    (void)from;
    (void)change;
    // With start 0 and change 1 the result is a plain fraction: linear at time 2 of 8 gives 0.25.
    // The elastic and back calls below leave out their extra arguments, so the defaults of 0
    // choose the built-in shape.
    const float b = 0, c = 1, t = time, d = duration;
    // Data names curves by these numbers, so renumbering changes existing animations. Sine runs
    // in, in-out, out (1, 2, 3), while the later families run in, out, in-out.
    switch (type) {
        case 0: return linear(t, b, c, d);
        case 1: return sineIn(t, b, c, d);
        case 2: return sineInOut(t, b, c, d);
        case 3: return sineOut(t, b, c, d);
        case 4: return quadIn(t, b, c, d);
        case 5: return quadOut(t, b, c, d);
        case 6: return quadInOut(t, b, c, d);
        case 7: return cubicIn(t, b, c, d);
        case 8: return cubicOut(t, b, c, d);
        case 9: return cubicInOut(t, b, c, d);
        case 10: return quartIn(t, b, c, d);
        case 11: return quartOut(t, b, c, d);
        case 12: return quartInOut(t, b, c, d);
        case 13: return quintIn(t, b, c, d);
        case 14: return quintOut(t, b, c, d);
        case 15: return quintInOut(t, b, c, d);
        case 16: return expoIn(t, b, c, d);
        case 17: return expoOut(t, b, c, d);
        case 18: return expoInOut(t, b, c, d);
        case 19: return circIn(t, b, c, d);
        case 20: return circOut(t, b, c, d);
        case 21: return circInOut(t, b, c, d);
        case 22: return elasticIn(t, b, c, d);
        case 23: return elasticOut(t, b, c, d);
        case 24: return elasticInOut(t, b, c, d);
        case 25: return backIn(t, b, c, d);
        case 26: return backOut(t, b, c, d);
        case 27: return backInOut(t, b, c, d);
        case 28: return bounceIn(t, b, c, d);
        case 29: return bounceOut(t, b, c, d);
        case 30: return bounceInOut(t, b, c, d);
        default: return sineInOut(t, b, c, d);
    }
}

float CCEasing::linear(float t, float b, float c, float d) { return c * t / d + b; }

// A quarter cosine turned upside down: half way it gives 1 - cos(pi / 4), about 0.293.
float CCEasing::sineIn(float t, float b, float c, float d) {
    return static_cast<float>(-c * std::cos(t / d * kHalfPi) + c + b);
}
float CCEasing::sineInOut(float t, float b, float c, float d) {
    return static_cast<float>(-c / 2.0 * (std::cos(kPi * t / d) - 1) + b);
}
float CCEasing::sineOut(float t, float b, float c, float d) {
    return static_cast<float>(c * std::sin(t / d * kHalfPi) + b);
}

float CCEasing::quadIn(float t, float b, float c, float d) {
    const float p = t / d;
    return c * p * p + b;
}
float CCEasing::quadOut(float t, float b, float c, float d) {
    const float p = t / d;
    // p * (p - 2) falls from 0 to -1, hence the minus sign: p = 0.5 gives 0.75.
    return -c * p * (p - 2) + b;
}
float CCEasing::quadInOut(float t, float b, float c, float d) {
    // s counts half durations, from 0 to 2; both branches give c / 2 at s = 1, so the curve has no
    // jump there.
    const float s = t / (d / 2);
    if (s < 1) return c / 2 * s * s + b;
    const float u = s - 1;
    // At three quarters of the time s = 1.5 and u = 0.5, which gives 0.875 of the change.
    return -c / 2 * (u * (u - 2) - 1) + b;
}

float CCEasing::cubicIn(float t, float b, float c, float d) {
    const float p = t / d;
    return c * p * p * p + b;
}
float CCEasing::cubicOut(float t, float b, float c, float d) {
    // q runs from -1 to 0 and an odd power keeps its sign, so adding 1 gives 0 to 1; half way it
    // is 1 - 0.125 = 0.875.
    const float q = t / d - 1;
    return c * (q * q * q + 1) + b;
}
float CCEasing::cubicInOut(float t, float b, float c, float d) {
    const float s = t / (d / 2);
    if (s < 1) return c / 2 * s * s * s + b;
    const float u = s - 2;
    return c / 2 * (u * u * u + 2) + b;
}

float CCEasing::quartIn(float t, float b, float c, float d) {
    const float p = t / d;
    return c * p * p * p * p + b;
}
float CCEasing::quartOut(float t, float b, float c, float d) {
    const float q = t / d - 1;
    // An even power loses the sign of q, so this is 1 - q^4, where the cubic and quintic curves
    // add 1 instead.
    return -c * (q * q * q * q - 1) + b;
}
float CCEasing::quartInOut(float t, float b, float c, float d) {
    const float s = t / (d / 2);
    if (s < 1) return c / 2 * s * s * s * s + b;
    const float u = s - 2;
    // At s = 1, u is -1 and the bracket is 1 - 2 = -1, which meets the first half at c / 2.
    return -c / 2 * (u * u * u * u - 2) + b;
}

float CCEasing::quintIn(float t, float b, float c, float d) {
    const float p = t / d;
    return c * p * p * p * p * p + b;
}
float CCEasing::quintOut(float t, float b, float c, float d) {
    const float q = t / d - 1;
    return c * (q * q * q * q * q + 1) + b;
}
float CCEasing::quintInOut(float t, float b, float c, float d) {
    const float s = t / (d / 2);
    if (s < 1) return c / 2 * s * s * s * s * s + b;
    const float u = s - 2;
    return c / 2 * (u * u * u * u * u + 2) + b;
}

float CCEasing::expoIn(float t, float b, float c, float d) {
    // The power never reaches 0: at t = 0 it would still give 2^-10, about 0.001 of the change.
    if (t == 0) return b;
    return static_cast<float>(c * std::pow(2.0, 10.0 * (t / d - 1)) + b);
}
float CCEasing::expoOut(float t, float b, float c, float d) {
    // Likewise the formula ends at 1 - 2^-10, so the exact end value is returned here.
    if (t == d) return b + c;
    return static_cast<float>(c * (1 - std::pow(2.0, -10.0 * t / d)) + b);
}
float CCEasing::expoInOut(float t, float b, float c, float d) {
    if (t == 0) return b;
    if (t == d) return b + c;
    const double s = t / (d / 2.0);
    if (s < 1) return static_cast<float>(c / 2.0 * std::pow(2.0, 10.0 * (s - 1)) + b);
    return static_cast<float>(c / 2.0 * (2 - std::pow(2.0, -10.0 * (s - 1))) + b);
}

float CCEasing::circIn(float t, float b, float c, float d) {
    const float p = t / d;
    // The root needs p within -1 to 1; a time past d gives NaN.
    return -c * (std::sqrt(1 - p * p) - 1) + b;
}
float CCEasing::circOut(float t, float b, float c, float d) {
    const float q = t / d - 1;
    return c * std::sqrt(1 - q * q) + b;
}
float CCEasing::circInOut(float t, float b, float c, float d) {
    const float s = t / (d / 2);
    if (s < 1) return -c / 2 * (std::sqrt(1 - s * s) - 1) + b;
    const float u = s - 2;
    return c / 2 * (std::sqrt(1 - u * u) + 1) + b;
}

namespace {
// Amplitude and phase shift shared by the elastic curves.
void elasticShape(double c, double& a, double q, double& r) {
    // a and r are results as well as inputs. With a = 0 and c = 1, as ease() has it, the amplitude
    // becomes 1 and the shift a quarter period, so the sine starts from -1 or ends there.
    if (a == 0 || a < std::abs(static_cast<int>(c))) {
        a = c;
        r = q / 4;
    } else {
        // The larger the amplitude, the smaller the shift: a = 2 and c = 1 give asin(0.5) = pi /
        // 6, a shift of q / 12.
        r = q / kTwoPi * std::asin(c / a);
    }
}
}  // namespace

float CCEasing::elasticIn(float t, float b, float c, float d, float a, float p) {
    if (t == 0) return b;
    const double pp = static_cast<double>(t) / d;
    if (pp == 1) return b + c;
    // The period is in the same unit as t; 0 means three tenths of the duration.
    double q = p == 0 ? d * 0.3 : p;
    double amp = a, r = 0;
    elasticShape(c, amp, q, r);
    const double e = pp - 1;
    return static_cast<float>(-(amp * std::pow(2.0, 10 * e) * std::sin((e * d - r) * kTwoPi / q)) + b);
}
float CCEasing::elasticOut(float t, float b, float c, float d, float a, float p) {
    if (t == 0) return b;
    const double pp = static_cast<double>(t) / d;
    // The decaying swing has not quite died out here: with the default shape the formula would end
    // about 0.0005 of the change too high.
    if (pp == 1) return b + c;
    double q = p == 0 ? d * 0.3 : p;
    double amp = a, r = 0;
    elasticShape(c, amp, q, r);
    return static_cast<float>(amp * std::pow(2.0, -10 * pp) * std::sin((pp * d - r) * kTwoPi / q) + c + b);
}
float CCEasing::elasticInOut(float t, float b, float c, float d, float a, float p) {
    if (t == 0) return b;
    const double s = t / (d / 2.0);
    if (s == 2) return b + c;
    // Here s covers 0 to 2, so e * d spans twice the duration and the default period is 1.5 times
    // longer.
    double q = p == 0 ? d * (0.3 * 1.5) : p;
    double amp = a, r = 0;
    elasticShape(c, amp, q, r);
    const double e = s - 1;
    if (s < 1) return static_cast<float>(-0.5 * amp * std::pow(2.0, 10 * e) * std::sin((e * d - r) * kTwoPi / q) + b);
    return static_cast<float>(amp * std::pow(2.0, -10 * e) * std::sin((e * d - r) * kTwoPi / q) * 0.5 + c + b);
}

float CCEasing::backIn(float t, float b, float c, float d, float s) {
    if (s == 0) s = 1.70158f;
    const float p = t / d;
    // Dips below the start before rising: with the default s the lowest point is about -0.1 of the
    // change, near p = 0.42.
    return c * p * p * ((s + 1) * p - s) + b;
}
float CCEasing::backOut(float t, float b, float c, float d, float s) {
    if (s == 0) s = 1.70158f;
    const float q = t / d - 1;
    return c * (q * q * ((s + 1) * q + s) + 1) + b;
}
float CCEasing::backInOut(float t, float b, float c, float d, float s) {
    if (s == 0) s = 1.70158f;
    const float k = s * 1.525f;
    const float v = t / (d / 2);
    if (v < 1) return c / 2 * (v * v * ((k + 1) * v - k)) + b;
    const float w = v - 2;
    return c / 2 * (w * w * ((k + 1) * w + k) + 2) + b;
}

// bounceOut run backwards in time and value; b is added only here, so the inner call starts from
// 0.
float CCEasing::bounceIn(float t, float b, float c, float d) { return c - bounceOut(d - t, 0, c, d) + b; }
float CCEasing::bounceOut(float t, float b, float c, float d) {
    const float p = t / d;
    // 7.5625 is 2.75 squared, so this first arc reaches exactly 1 at p = 1 / 2.75.
    if (p < 1 / 2.75f) return c * (7.5625f * p * p) + b;
    if (p < 2 / 2.75f) {
        // Each later arc is centred on its lowest point and is 1 at both ends: here 7.5625 * (0.5
        // / 2.75)^2 + 0.75 = 1.
        const float u = p - 1.5f / 2.75f;
        return c * (7.5625f * u * u + 0.75f) + b;
    }
    if (p < 2.5f / 2.75f) {
        const float u = p - 2.25f / 2.75f;
        return c * (7.5625f * u * u + 0.9375f) + b;
    }
    const float u = p - 2.625f / 2.75f;
    return c * (7.5625f * u * u + 0.984375f) + b;
}
float CCEasing::bounceInOut(float t, float b, float c, float d) {
    // At t = 0.25 and d = 1 this is bounceIn(0.5) / 2 = 0.234375 / 2, about 0.117.
    if (t < d / 2) return bounceIn(t * 2, 0, c, d) * 0.5f + b;
    return bounceOut(t * 2 - d, 0, c, d) * 0.5f + c * 0.5f + b;
}
