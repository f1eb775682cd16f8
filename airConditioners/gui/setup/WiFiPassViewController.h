#pragma once

#include "APInfo.h"

#include "kit/AlertViewDelegate.h"
#include "kit/TextField.h"
#include "kit/ViewController.h"

#include "protocol/ProtocolTypes.h"

#include <memory>

class ADHocCtrler;
class Button;
class Label;
class WaitOverlay;

// The home network's password, second step of provisioning: shows the chosen network, takes
// its password and fills the Wi-Fi settings the new-unit form sends to the module. A password
// the module could not take whole (over 32 UTF-8 bytes) is refused here.
class WiFiPassViewController : public ViewController, public TextFieldDelegate, public AlertViewDelegate {
    Q_OBJECT
public:
    static constexpr int kPasswordTooLongTag = 4100;

    WiFiPassViewController(WaitOverlay* overlay, APInfo apinfo, QObject* parent = nullptr);
    ~WiFiPassViewController() override;

    void setAdC(std::shared_ptr<ADHocCtrler> controller) { m_adC = std::move(controller); }
    void setWifiForZacOrPUR(int kind) { m_kind = kind; }
    int wifiForZacOrPUR() const { return m_kind; }
    const _conf_info_& conf() const { return m_conf; }
    TextField* textField() const { return m_textField; }
    Label* titleLb() const { return m_titleLb; }
    Button* nextButton() const { return m_nextButton; }

    void OK();
    void doneBTN();
    void cancel();
    bool textFieldShouldReturn(TextField* field) override;
    void alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex) override;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

private:
    WaitOverlay* m_overlay;
    APInfo m_apinfo;
    std::shared_ptr<ADHocCtrler> m_adC;
    int m_kind = 0;
    _conf_info_ m_conf{};  // the form reads it through a pointer while this screen lies below it
    Label* m_titleLb = nullptr;
    Label* m_passwordLabel = nullptr;
    TextField* m_textField = nullptr;
    Button* m_nextButton = nullptr;
};
