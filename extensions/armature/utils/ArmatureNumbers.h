// ArmatureNumbers.h: the ranges the armature clocks and colours count in, and
// conversions that stay inside them. Exports arrive with hot updates and
// scripts pass any number; a float turned into an int out of its range, or an
// int product that overflows, is undefined, so numbers are brought into range
// where they are read and where they are multiplied.
#ifndef EXTENSIONS_ARMATURE_UTILS_ARMATURENUMBERS_H
#define EXTENSIONS_ARMATURE_UTILS_ARMATURENUMBERS_H

#include <climits>
#include <cmath>

namespace armature_numbers {

// Frames a movement may last: exact in a float, and a track scale's multiple
// of it still fits an int.
const int kMaxFrames = 1 << 24;
// A track's speed factor.
const float kMaxTrackScale = 100.0f;
// A colour channel, offsets included (only the low 8 bits show); a byte times
// it fits an int.
const int kMaxColorChannel = 1 << 16;

// Truncated toward zero and clamped to the int range; NaN gives 0.
inline int toInt(double value) {
    if (std::isnan(value)) return 0;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(value);
}

inline int clampInt(long long value, int low, int high) {
    return value < low ? low : (value > high ? high : static_cast<int>(value));
}

// NaN and the infinities give fallback; the rest is clamped to [low, high].
inline float clampFloat(float value, float low, float high, float fallback) {
    if (!std::isfinite(value)) return fallback;
    return value < low ? low : (value > high ? high : value);
}

inline int clampFrames(long long frames) { return clampInt(frames, -kMaxFrames, kMaxFrames); }
// Frames a clock moves in one step. A step past the longest movement would
// skip whole movements, which a float frame counter can no longer tell
// apart, so this bound loses nothing and keeps the counter finite.
inline float clampFrameStep(float frames) {
    const float limit = static_cast<float>(kMaxFrames);
    return frames < -limit ? -limit : (frames > limit ? limit : frames);
}
inline int clampColorChannel(long long value) { return clampInt(value, -kMaxColorChannel, kMaxColorChannel); }
inline float clampTrackScale(float scale) { return clampFloat(scale, -kMaxTrackScale, kMaxTrackScale, 1.0f); }
// A start delay is a fraction of the movement.
inline float clampTrackDelay(float delay) { return clampFloat(delay, -1.0f, 1.0f, 0.0f); }

}  // namespace armature_numbers

#endif
