#pragma once

#include "kit/AlertViewDelegate.h"
#include "kit/ViewController.h"

#include <QDateTime>
#include <QPointer>

#include <string>
#include <vector>

class Button;
class DatePicker;
class ImageView;
class Label;
class WaitOverlay;

// The search of a date range: the user picks a start and an end date (the field whose marker
// shows receives the picker's date) and confirms; a range within one calendar year opens the
// energy detail page of that range.
class energySearchView : public ViewController, public AlertViewDelegate {
    Q_OBJECT
public:
    explicit energySearchView(WaitOverlay* appOverlay, QObject* parent = nullptr);

    void setMacAy(const std::vector<std::string>& macs) { m_macAy = macs; }
    // tag 1 the start field, 2 the end field.
    void timeClickBtn(int tag);
    void datePickerValue();
    void okSet();
    void cancel();
    void alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex) override;

    QDateTime startDate() const { return m_startDate; }
    QDateTime endDate() const { return m_endDate; }
    Label* starTimeLb() const { return m_starTimeLb; }
    Label* endTimeLb() const { return m_endTimeLb; }
    ImageView* startImg() const { return m_startImg; }
    ImageView* endImg() const { return m_endImg; }
    Button* startimeBtn() const { return m_startimeBtn; }
    Button* endtimeBtn() const { return m_endtimeBtn; }
    DatePicker* datePicker() const { return m_datePicker; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    QString dateText(const QDate& date) const;
    void showField(bool start);

    QPointer<WaitOverlay> m_appOverlay;
    std::vector<std::string> m_macAy;
    QDateTime m_startDate;
    QDateTime m_endDate;
    Label* m_starTimeTitleLb = nullptr;
    Label* m_starTimeLb = nullptr;
    ImageView* m_startImg = nullptr;
    Button* m_startimeBtn = nullptr;
    Label* m_endTimeTitleLb = nullptr;
    Label* m_endTimeLb = nullptr;
    ImageView* m_endImg = nullptr;
    Button* m_endtimeBtn = nullptr;
    DatePicker* m_datePicker = nullptr;
};
