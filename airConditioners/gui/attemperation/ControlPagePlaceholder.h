#pragma once

#include "kit/ViewController.h"

// Stands in the main control screen for a unit page whose controls are not in the app yet:
// an empty page of the page's size that takes the screen's gestures.
class ControlPagePlaceholder : public ViewController {
    Q_OBJECT
public:
    explicit ControlPagePlaceholder(const QString& pageName, QObject* parent = nullptr);

protected:
    void viewDidLoad() override;
};
