#pragma once

#include "Control.h"
#include "PickerView.h"

#include <QTime>

// The platform's date picker in its time mode: wheels for the hour and the minute, and for
// AM and PM when the locale writes times on the 12-hour clock. It shows the time the way the
// user's locale writes it; time() is the picked time of day whatever that format is. A user's
// turn of a wheel sends value-changed.
class TimeOfDayPicker : public Control, private PickerViewDataSource, private PickerViewDelegate {
    Q_OBJECT
public:
    static constexpr double kHeight = PickerView::kDefaultHeight;

    explicit TimeOfDayPicker(const QRectF& frame = QRectF(0, 0, 320, kHeight), QWidget* parent = nullptr);

    QTime time() const;
    // Seconds are dropped; the wheels turn to the time.
    void setTime(const QTime& time, bool animated = false);
    bool uses24HourClock() const { return m_24Hour; }
    PickerView* wheels() const { return m_wheels; }

    void layoutSubviews() override;

private:
    enum Component { Hour = 0, Minute = 1, Period = 2 };

    int numberOfComponentsInPickerView(PickerView*) override;
    int numberOfRowsInComponent(PickerView*, int component) override;
    QString titleForRow(PickerView*, int row, int component) override;
    double widthForComponent(PickerView*, int component) override;
    void didSelectRow(PickerView*, int row, int component) override;

    PickerView* m_wheels;
    bool m_24Hour;
};
