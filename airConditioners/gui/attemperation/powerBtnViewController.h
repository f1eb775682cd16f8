#pragma once

#include "kit/ViewController.h"

class ImageView;
class Label;
class View;

// The title view of the main control screen: the current group's name beside a power symbol
// in one of three looks, centred, and a cover shown while the title is disabled.
class powerBtnViewController : public ViewController {
    Q_OBJECT
public:
    // Looks.
    static constexpr int kPoweredOn = 0;
    static constexpr int kPoweredOff = 1;
    static constexpr int kOffline = 4;
    // The name and symbol are centred in a box kWidth wide; the view is wider and holds that
    // box in its middle, so a long name runs past the box without being cut.
    static constexpr double kWidth = 90;
    static constexpr double kViewWidth = 180;
    static constexpr double kBoxOffset = (kViewWidth - kWidth) / 2;
    static constexpr double kHeight = 44;
    static constexpr double kTitleFontSize = 17.4;

    explicit powerBtnViewController(QObject* parent = nullptr);

    void setPowerTitle(const QString& name, int type);
    void setTitleEnabled(bool enabled);
    // Places the shown look's icon and label for a name of width w.
    void setFrame(int width);

    int look() const { return m_look; }
    Label* shownGroupName() const;
    ImageView* shownIcon() const;
    View* enabledStatusView() const { return m_enabledStatusView; }

protected:
    void viewDidLoad() override;

private:
    struct Look {
        View* holder = nullptr;
        ImageView* icon = nullptr;
        Label* name = nullptr;
    };
    Look makeLook(const char* name, const char* picture);
    const Look* lookOf(int type) const;

    Look m_poweron;
    Look m_poweroff;
    Look m_noOnline;
    View* m_enabledStatusView = nullptr;
    int m_look = kPoweredOff;
};
