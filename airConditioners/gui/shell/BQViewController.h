#pragma once

#include "kit/ViewController.h"

// The root controller of a custom alert's window: portrait only, and it reports a touch on
// the dimmed area or on the alert's body to the alert's delegate.
class BQViewController : public ViewController {
    Q_OBJECT
public:
    explicit BQViewController(QObject* parent = nullptr);
    ~BQViewController() override;

    bool shouldAutorotateToInterfaceOrientation(Orientation) const override { return false; }
    bool shouldAutorotate() const { return false; }
    int supportedInterfaceOrientations() const { return 2; }  // portrait only
    void touchesBegan();
    void willAnimateRotationToInterfaceOrientation(Orientation orientation, double duration);

protected:
    void loadView() override;
};
