#pragma once

// First-use flags in the table "FuncGroupSts", addressed by index.
class GuideMngTable {
public:
    static constexpr int kLauncher = 0;     // the first-use guide at launch
    static constexpr int kAirConMatch = 1;
    static constexpr int kController = 2;   // the main menu's first-use hints
    static constexpr int kGroup = 3;
    static constexpr int kSleepCurve = 4;
    static constexpr int kPower = 5;
    static constexpr int kBind = 6;
    static constexpr int kFlagCount = 7;

    // true while the function's first-use guidance is still due.
    static bool isFirstUse(int index);
    static bool setUsed(int index, bool used);
};
