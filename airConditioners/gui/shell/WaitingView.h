#pragma once

#include "kit/ViewController.h"

class ActivityIndicatorView;

// A placeholder screen that no screen opens: a dimmed view with a turning spinner.
class WaitingView : public ViewController {
    Q_OBJECT
public:
    explicit WaitingView(QObject* parent = nullptr);
    ActivityIndicatorView* spinner() const { return m_spinner; }

protected:
    void viewDidLoad() override;

private:
    ActivityIndicatorView* m_spinner = nullptr;
};
