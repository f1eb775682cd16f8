#pragma once

// The animation option matching a keyboard's animation curve.
class AnimationOptionsForCurve {
public:
    enum class Option { None, EaseInOut, EaseIn, EaseOut, Linear };

    AnimationOptionsForCurve() = delete;
    // 0 ease-in-out, 1 ease-in, 2 ease-out, 3 linear; any other curve gives no option.
    static Option animationOptionsForCurve(int curve);
};
