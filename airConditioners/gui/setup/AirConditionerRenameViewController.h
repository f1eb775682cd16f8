#pragma once

#include "kit/TextField.h"
#include "kit/ViewController.h"

#include <memory>

class Aircon;
class ImageView;
class WaitOverlay;

// The rename screen of one unit: the name is sent as typed (no trimming and no name rule
// here); the screen closes once the cloud has taken it.
class AirConditionerRenameViewController : public ViewController, public TextFieldDelegate {
    Q_OBJECT
public:
    explicit AirConditionerRenameViewController(WaitOverlay* overlay, QObject* parent = nullptr);

    void setAirConditioner(std::shared_ptr<Aircon> unit) { m_airConditioner = std::move(unit); }
    TextField* textField() const { return m_textField; }

    void cancelButtonAction();
    void saveButtonAction();
    bool textFieldShouldReturn(TextField* field) override;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

private:
    void initNavigationBar();

    WaitOverlay* m_overlay;
    std::shared_ptr<Aircon> m_airConditioner;
    TextField* m_textField = nullptr;
    ImageView* m_textBackgroudView = nullptr;
};
