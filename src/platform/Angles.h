// The angle constants of the conversion, in one place. They are the stored
// constants the drawing has always been made with, and most are not the
// double nearest to their exact value; every coordinate written depends on
// them, so they are kept digit for digit.
#pragma once

namespace kelvorin::platform {

// Pi of the circle and arc approximation and of the annotation offsets.
inline constexpr double kPi = 3.14159265358979;
inline constexpr double kHalfPi = 1.570796326794895;
// 1 / 180, by which the annotation offsets turn degrees times pi into radians.
inline constexpr double kOneOver180 = 0.005555555555555556;
// Degrees to radians of the stroke drawings (it differs from the double
// nearest to pi / 180 in the last bits).
inline constexpr double kDegreesToRadians = 0.017453292519943278;
// Degrees per radian of the direction marks.
inline constexpr double kDegreesPerRadian = 57.2957795;

}  // namespace kelvorin::platform
