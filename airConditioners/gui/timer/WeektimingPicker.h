#pragma once

#include "WeektimingPickerDelegate.h"

#include "kit/BottomSheet.h"
#include "kit/PickerView.h"
#include "kit/WeakDelegate.h"

class Toolbar;

// The command picker of a week timer: a sheet over the whole window with Cancel and Done and
// three wheels, the mode (auto, cool, heat, dehumidify, fan), the set temperature (16 to 30)
// and the wind (low, mid, high, auto). In fan mode the temperature stands at 25 under a veil
// that keeps it from turning, and the wind has no auto row.
class WeektimingPicker : public BottomSheet, private PickerViewDataSource, private PickerViewDelegate {
    Q_OBJECT
public:
    enum Component { ModeColumn = 0, TemperatureColumn = 1, WindColumn = 2 };
    static constexpr int kModeRows = 5;
    static constexpr int kTemperatureRows = 15;
    static constexpr int kLowestTemperature = 16;
    static constexpr int kFanModeRow = 4;
    static constexpr int kFanTemperatureRow = 9;  // 25 degrees
    static constexpr int kWindAutoRow = 3;
    static constexpr double kRowHeight = 43;  // five rows on the wheel
    static constexpr double kVeilAlpha = 0.1;

    // Made over the key window, added to the application window and shown; the window keeps
    // it until it has slid away again.
    static WeektimingPicker* showPickerWithDelegate(WeektimingPickerDelegate* delegate);

    explicit WeektimingPicker(const QRectF& frame, QWidget* parent = nullptr);

    void setDelegate(WeektimingPickerDelegate* delegate) { m_delegate.set(delegate); }
    // The starting values: the wheels turn to them (fan mode turns wind auto into low).
    void selectMode(int mode, int temperature, int wind, bool animated);
    void show();
    void hide();
    void onCancel();
    void onDone();
    void checkAutoMode();
    bool isSelectedAirMode() const;

    Toolbar* bar() const { return m_bar; }
    PickerView* picker() const { return m_picker; }
    View* labelView() const { return m_labelView; }
    View* shieldView() const { return m_shieldView; }
    View* shieldTempView() const { return m_shieldTempView; }

private:
    int numberOfComponentsInPickerView(PickerView*) override { return 3; }
    int numberOfRowsInComponent(PickerView*, int component) override;
    QWidget* viewForRow(PickerView*, int row, int component, QWidget* reusingView) override;
    double rowHeightForComponent(PickerView*, int) override { return kRowHeight; }
    void didSelectRow(PickerView*, int row, int component) override;

    WeakDelegate<WeektimingPickerDelegate> m_delegate;
    Toolbar* m_bar;
    PickerView* m_picker;
    View* m_labelView;
    View* m_shieldView;
    View* m_shieldTempView;
};
