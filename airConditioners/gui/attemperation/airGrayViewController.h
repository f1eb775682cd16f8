#pragma once

#include "kit/ViewController.h"

#include <atomic>
#include <memory>
#include <vector>

class Aircon;
class Button;
class ScrollView;
class View;
class airGrayViewDelegate;
class appShowIndicatorDelegate;

// The strip of unit icons pulled up from the bottom of the main control screen: every unit of
// the current group with its name, dimmed when switched off and marked when unreachable; the
// focused unit's icon drawn selected. Tapping another unit focuses it and waits for its status.
class airGrayViewController : public ViewController {
    Q_OBJECT
public:
    static constexpr double kStripHeight = 100;
    static constexpr double kIconPitch = 86;
    static constexpr double kIconWidth = 80;

    explicit airGrayViewController(QObject* parent = nullptr);

    void setHideDelegate(airGrayViewDelegate* delegate) { m_hideDelegate = delegate; }
    void setIndicatorDelegate(appShowIndicatorDelegate* delegate) { m_indicatorDelegate = delegate; }

    // Any thread: redraws on the main thread, waiting for it.
    void reloadAirInfoImg();
    void resetBindAirView(const std::vector<std::shared_ptr<Aircon>>& units);
    void OnAirconPowerClicked(Button* button);
    void setGroupSelectAircon(int index);
    int getGroupSelectAircon() const;
    void cancelChangedSelectedAir();
    void grayViewBtn();

    bool isShowAirList() const { return m_showAirList.load(); }
    void setShowAirList(bool show) { m_showAirList.store(show); }
    int preSelectedIndex() const { return m_preSelectedIndex; }
    ScrollView* attempScrollV() const { return m_attempScrollV; }
    View* attempBindV() const { return m_attempBindV; }
    // The unit pictures of a kind, (not focused, focused).
    static std::pair<QString, QString> iconPicturesOf(const Aircon& unit);

protected:
    void viewDidLoad() override;

private:
    airGrayViewDelegate* m_hideDelegate = nullptr;
    appShowIndicatorDelegate* m_indicatorDelegate = nullptr;
    std::vector<std::shared_ptr<Aircon>> m_airconsOfCurrentGroupAry;
    ScrollView* m_attempScrollV = nullptr;
    View* m_attempBindV = nullptr;
    int m_preSelectedIndex = -1;
    std::atomic<bool> m_showAirList{false};
};
