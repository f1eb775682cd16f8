/*
 * Translates the number in one stateless switch, so negative numbers end in None as well.
 */
#include "AnimationOptionsForCurve.h"

AnimationOptionsForCurve::Option AnimationOptionsForCurve::animationOptionsForCurve(int curve)
{
    switch (curve) {
    case 0: return Option::EaseInOut;
    case 1: return Option::EaseIn;
    case 2: return Option::EaseOut;
    case 3: return Option::Linear;
    default: return Option::None;
    }
}
