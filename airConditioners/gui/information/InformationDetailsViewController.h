#pragma once

#include "kit/AlertViewDelegate.h"
#include "kit/ViewController.h"

#include "storage/AlarmTbl.h"
#include "storage/HelpMsg.h"

#include <QPointer>

#include <memory>
#include <optional>

class ImageView;
class Label;
class TextView;
class WaitOverlay;
class WebPictureLoader;
class WebView;

// One row of the message centre on a page of its own: a unit's fault alarm or an information
// message of the account. Opening the page marks it read; a message can be deleted here
// after a confirmation. The opener sets exactly one of the alarm and the message.
class InformationDetailsViewController : public ViewController, public AlertViewDelegate {
    Q_OBJECT
public:
    static constexpr double kNavigationSpace = -10;
    static constexpr double kButtonFontSize = 13;

    explicit InformationDetailsViewController(WaitOverlay* overlay, QObject* parent = nullptr);
    ~InformationDetailsViewController() override;

    void setAlarm(const AlarmTbl& alarm) { m_alarm = alarm; }
    const std::optional<AlarmTbl>& alarm() const { return m_alarm; }
    void setHelp(const HelpMsg& help) { m_help = help; }
    const std::optional<HelpMsg>& help() const { return m_help; }
    bool isAlarmPage() const { return m_alarm.has_value(); }

    void backview();
    // Asks whether to delete the message; "sure" deletes it and leaves the page.
    void deleteMessage();
    void alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex) override;

    Label* labelForTitle() const { return m_labelForTitle; }
    Label* labelForDate() const { return m_labelForDate; }
    TextView* labelForMessage() const { return m_labelForMessage; }
    WebView* webView() const { return m_webView; }
    ImageView* lineIMG() const { return m_lineIMG; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    QPointer<WaitOverlay> m_overlay;
    std::optional<AlarmTbl> m_alarm;
    std::optional<HelpMsg> m_help;
    Label* m_labelForTitle = nullptr;
    Label* m_labelForDate = nullptr;
    TextView* m_labelForMessage = nullptr;
    WebView* m_webView = nullptr;
    ImageView* m_lineIMG = nullptr;
    // Goes with the page, and with it the icons' fetches.
    std::shared_ptr<WebPictureLoader> m_pictures;
};
