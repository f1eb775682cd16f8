#pragma once

#include "ChoiceList.h"

#include "kit/ViewController.h"
#include "kit/Button.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/Timer.h"
#include "kit/View.h"

#include <QList>
#include <QPointer>

#include <memory>

class PageCommandDelegate;
class appShowIndicatorDelegate;

// The page of a switched-on purifier (Chinese interface only): its mode and wind as two
// buttons that open drop-down lists, the air-quality level, and a flashing notice while the
// purifier asks for a new filter. Choices go to the command runner; the main control screen
// runs the wait and refreshes the page after the purifier's answer.
class AirPurifierViewController : public ViewController {
    Q_OBJECT
public:
    // Purifier modes and winds as the status reports them and the lists' buttons carry them.
    enum Mode { Auto = 1, Sterilize = 2, Sleep = 3, Fresh = 4, WetClean = 5, AirClean = 6 };
    enum Wind { High = 0, Middle = 1, Low = 2, Mute = 3, AutoWind = 4 };

    explicit AirPurifierViewController(QObject* parent = nullptr);
    ~AirPurifierViewController() override;

    void setIndicatorDelegate(appShowIndicatorDelegate* delegate) { m_indicatorDelegate = delegate; }
    // The main control screen's refresh from the focused purifier's status.
    void updateViewStatus();

    // The actions of the page's buttons.
    void onModeButton();
    void onModeSelect(Button* sender);
    void onWindButton();
    void onWindSelect(Button* sender);
    void onBackground();
    void hideModeWindListView();

    int mode() const { return m_mode; }
    int wind() const { return m_wind; }
    int level() const { return m_level; }
    Button* modeButton() const { return m_modes.opener(); }
    Button* windButton() const { return m_winds.opener(); }
    View* modeListView() const { return m_modes.list(); }
    View* windListView() const { return m_winds.list(); }
    // The list buttons, in list order (modes auto … air clean, winds high … auto).
    const QList<Button*>& modeButtons() const { return m_modes.buttons(); }
    const QList<Button*>& windButtons() const { return m_winds.buttons(); }
    Button* modeButtonFor(int mode) const { return m_modes.buttonFor(mode); }
    Button* windButtonFor(int wind) const { return m_winds.buttonFor(wind); }
    ImageView* qualityBackground() const { return m_qualityBackground; }
    ImageView* qualityIcon() const { return m_qualityIcon; }
    Label* qualityLabel() const { return m_qualityLabel; }
    ImageView* filterIcon() const { return m_filterIcon; }
    Label* filterLabel() const { return m_filterLabel; }
    Timer* filterTimer() const { return m_filterTimer; }

    // The pictures of the closed buttons; a null text for a value without one.
    static QString modePicture(int mode);
    static QString windPicture(int wind);

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

private:
    void flashFilterAlert();
    void stopFilterTimer();
    void send(bool isMode, int value);
    void showIndicator();
    void hideIndicator();

    int m_mode = 0;
    int m_wind = 0;
    int m_level = 0;
    appShowIndicatorDelegate* m_indicatorDelegate = nullptr;
    std::shared_ptr<PageCommandDelegate> m_commandDelegate;
    QPointer<ImageView> m_qualityBackground;
    QPointer<ImageView> m_qualityIcon;
    QPointer<Label> m_qualityLabel;
    ChoiceList m_modes;
    ChoiceList m_winds;
    QPointer<ImageView> m_filterIcon;
    QPointer<Label> m_filterLabel;
    QPointer<Timer> m_filterTimer;
};
