#pragma once

#include "kit/ViewController.h"

// The page laid over the focused unit's page while the unit has pending alarms: a picture
// only; the main screen puts its gestures and its tap on it.
class airErrorViewController : public ViewController {
    Q_OBJECT
public:
    explicit airErrorViewController(QObject* parent = nullptr);

protected:
    void viewDidLoad() override;
};
