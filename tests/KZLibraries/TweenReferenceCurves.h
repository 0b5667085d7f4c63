/*
 * Holds the expected values for the easing equations, one row per curve, each tying a type number
 * and a name to the function under test. A test takes a row, calls its equation and compares the
 * result with the stored doubles, so the expectations do not depend on the code being tested.
 */
#pragma once

#include <ostream>

#include "KZLibraries/KZTweenUtils.h"

namespace tween_reference {

using Equation = float (*)(float, float, float, float);

// Reference values worked out in double precision from Robert Penner's published equations:
// the unit curve (b 0, c 1, d 1) at a quarter, a half and three quarters of the way, and a shifted,
// falling, stretched curve (b 10, c −4, d 2) at t 1.5.
struct Curve {
    // The numbers run from 0 to 30 in table order, so a row's index equals its type. Inserting a
    // row in the middle would break that.
    int type;
    const char* name;
    // A plain pointer cannot carry default arguments, so the back curves, which also accept an
    // overshoot, need an overload with exactly four floats to fit here.
    Equation equation;
    // Since 1.5 of 2 is also three quarters of the way, shifted equals 10 − 4 × threeQuarters. For
    // quadEaseIn that is 10 − 4 × 0.5625 = 7.75.
    double quarter, half, threeQuarters, shifted;
};

// GoogleTest finds this function through the namespace of Curve, so it must stay beside the type.
// Without it a failing row would be printed as raw bytes.
inline void PrintTo(const Curve& curve, std::ostream* out) { *out << curve.name; }

inline const Curve kCurves[] = {
    {0, "linear", KZTweenUtils::linearWithT, 0.25, 0.5, 0.75, 7.0},
    {1, "quadEaseIn", KZTweenUtils::quadEaseInWithT, 0.0625, 0.25, 0.5625, 7.75},
    {2, "quadEaseOut", KZTweenUtils::quadEaseOutWithT, 0.4375, 0.75, 0.9375, 6.25},
    {3, "quadEaseInOut", KZTweenUtils::quadEaseInOutWithT, 0.125, 0.5, 0.875, 6.5},
    {4, "cubicEaseIn", KZTweenUtils::cubicEaseInWithT, 0.015625, 0.125, 0.421875, 8.3125},
    {5, "cubicEaseOut", KZTweenUtils::cubicEaseOutWithT, 0.578125, 0.875, 0.984375, 6.0625},
    {6, "cubicEaseInOut", KZTweenUtils::cubicEaseInOutWithT, 0.0625, 0.5, 0.9375, 6.25},
    {7, "quartEaseIn", KZTweenUtils::quartEaseInWithT, 0.00390625, 0.0625, 0.31640625, 8.734375},
    {8, "quartEaseOut", KZTweenUtils::quartEaseOutWithT, 0.68359375, 0.9375, 0.99609375, 6.015625},
    {9, "quartEaseInOut", KZTweenUtils::quartEaseInOutWithT, 0.03125, 0.5, 0.96875, 6.125},
    {10, "quintEaseIn", KZTweenUtils::quintEaseInWithT, 0.0009765625, 0.03125, 0.2373046875, 9.05078125},
    {11, "quintEaseOut", KZTweenUtils::quintEaseOutWithT, 0.7626953125, 0.96875, 0.9990234375, 6.00390625},
    {12, "quintEaseInOut", KZTweenUtils::quintEaseInOutWithT, 0.015625, 0.5, 0.984375, 6.0625},
    {13, "sineEaseIn", KZTweenUtils::sineEaseInWithT, 0.0761204675, 0.2928932188, 0.6173165676, 7.5307337295},
    {14, "sineEaseOut", KZTweenUtils::sineEaseOutWithT, 0.3826834324, 0.7071067812, 0.9238795325, 6.30448187},
    {15, "sineEaseInOut", KZTweenUtils::sineEaseInOutWithT, 0.1464466094, 0.5, 0.8535533906, 6.5857864376},
    {16, "expoEaseIn", KZTweenUtils::expoEaseInWithT, 0.0055242717, 0.03125, 0.1767766953, 9.2928932188},
    {17, "expoEaseOut", KZTweenUtils::expoEaseOutWithT, 0.8232233047, 0.96875, 0.9944757283, 6.0220970869},
    {18, "expoEaseInOut", KZTweenUtils::expoEaseInOutWithT, 0.015625, 0.5, 0.984375, 6.0625},
    {19, "circEaseIn", KZTweenUtils::circEaseInWithT, 0.0317541634, 0.1339745962, 0.3385621722, 8.6457513111},
    {20, "circEaseOut", KZTweenUtils::circEaseOutWithT, 0.6614378278, 0.8660254038, 0.9682458366, 6.1270166538},
    {21, "circEaseInOut", KZTweenUtils::circEaseInOutWithT, 0.0669872981, 0.5, 0.9330127019, 6.2679491924},
    {22, "elasticEaseIn", KZTweenUtils::elasticEaseInWithT, -0.0055242717, -0.015625, 0.0883883476, 9.6464466094},
    {23, "elasticEaseOut", KZTweenUtils::elasticEaseOutWithT, 0.9116116524, 1.015625, 1.0055242717, 5.9779029131},
    {24, "elasticEaseInOut", KZTweenUtils::elasticEaseInOutWithT, 0.0119694444, 0.5, 0.9880305556, 6.0478777777},
    {25, "backEaseIn", KZTweenUtils::backEaseInWithT, -0.0641365625, -0.0876975, 0.1825903125, 9.26963875},
    {26, "backEaseOut", KZTweenUtils::backEaseOutWithT, 0.8174096875, 1.0876975, 1.0641365625, 5.74345375},
    {27, "backEaseInOut", KZTweenUtils::backEaseInOutWithT, -0.09968184375, 0.5, 1.09968184375, 5.601272625},
    {28, "bounceEaseIn", KZTweenUtils::bounceEaseInWithT, 0.02734375, 0.234375, 0.52734375, 7.890625},
    {29, "bounceEaseOut", KZTweenUtils::bounceEaseOutWithT, 0.47265625, 0.765625, 0.97265625, 6.109375},
    {30, "bounceEaseInOut", KZTweenUtils::bounceEaseInOutWithT, 0.1171875, 0.5, 0.8828125, 6.46875},
};

}  // namespace tween_reference
