#pragma once

#include "kit/ViewController.h"

class WaitOverlay;

// A placeholder screen that no screen opens: the security picture under a fixed title.
class securityViewController : public ViewController {
    Q_OBJECT
public:
    explicit securityViewController(WaitOverlay* appOverlay, QObject* parent = nullptr);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    QPointer<WaitOverlay> m_appOverlay;
};
