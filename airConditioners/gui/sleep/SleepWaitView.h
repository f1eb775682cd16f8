#pragma once

#include "kit/View.h"

class ActivityIndicatorView;

// The wait view of the sleep-curve screens: a black view over the whole application window
// at alpha 0.6 with a spinning 20 x 20 indicator in its centre. While it lies on the window
// every touch stays on it.
class SleepWaitView : public View {
    Q_OBJECT
public:
    static constexpr double kAlpha = 0.6;

    SleepWaitView();
    ~SleepWaitView() override;

    // Puts the view on top of the application window (once) and starts the spinner.
    void showOnWindow();
    // Takes the view off the window again.
    void remove();
    bool isShown() const;

private:
    ActivityIndicatorView* m_spinner;
};
