#pragma once

#include "kit/ViewController.h"

class ImageView;

// The page shown while the focused unit cannot be reached: pictures only; the main screen puts
// its gestures on it.
class offlineViewController : public ViewController {
    Q_OBJECT
public:
    explicit offlineViewController(QObject* parent = nullptr);

    ImageView* remoteAirBg() const { return m_remoteAirBg; }
    ImageView* layberView() const { return m_layberView; }

protected:
    void viewDidLoad() override;

private:
    ImageView* m_remoteAirBg = nullptr;
    ImageView* m_layberView = nullptr;
};
