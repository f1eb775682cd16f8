#pragma once

#include <functional>
#include <string>

class ViewController;

// What the extra-functions screen and the running-curves list reach outside their feature:
// the sleep-curve screens they open and the probe of a public web host. The app fills them in;
// an empty maker opens nothing.
struct FunctionScreenMakers {
    // The page of one curve: its id, the use it is opened for, whether it runs on the units.
    std::function<ViewController*(const std::string& curveId, const std::string& use, bool running)> oneSleepCurve;
    // The editor of a new curve.
    std::function<ViewController*()> newSleepCurve;
    // Whether a public web host answers now. It blocks for seconds when the hosts do not
    // answer, so the screens call it on a worker; unset counts as reachable.
    std::function<bool()> isReachable;
};
