#pragma once

#include "kit/ViewController.h"

class ImageView;
class Label;
class View;

// The title view of the main control screen: the current group's name beside a power symbol
// in one of three looks, centred, and a cover shown while the title is disabled. The view is
// given the width the bar leaves it, and the name fits itself into that width.
class powerBtnViewController : public ViewController {
    Q_OBJECT
public:
    // Looks.
    static constexpr int kPoweredOn = 0;
    static constexpr int kPoweredOff = 1;
    static constexpr int kOffline = 4;
    // The symbol stands at the left; the name follows it this far from the symbol's left edge.
    static constexpr double kLabelGap = 25;
    static constexpr double kHeight = 44;
    static constexpr double kTitleFontSize = 17.4;

    explicit powerBtnViewController(QObject* parent = nullptr);

    void setPowerTitle(const QString& name, int type);
    void setTitleEnabled(bool enabled);
    // Places the shown look's icon and label, centred in the view, for a name of width w.
    void setFrame(int width);
    // The width the shown look needs: the symbol and the whole name on one line at the title
    // font. Narrower, the name shrinks to the room it has, down to the bar's smallest title
    // size, or takes two lines of a readable size.
    double naturalWidth() const;

    int look() const { return m_look; }
    Label* shownGroupName() const;
    ImageView* shownIcon() const;
    View* enabledStatusView() const { return m_enabledStatusView; }

protected:
    void viewDidLoad() override;
    // A new width of the view places the look again.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Look {
        View* holder = nullptr;
        ImageView* icon = nullptr;
        Label* name = nullptr;
    };
    Look makeLook(const char* name, const char* picture);
    const Look* lookOf(int type) const;
    // Fits the shown look's name into the view's width and places the look.
    void placeLook();

    Look m_poweron;
    Look m_poweroff;
    Look m_noOnline;
    View* m_enabledStatusView = nullptr;
    int m_look = kPoweredOff;
};
