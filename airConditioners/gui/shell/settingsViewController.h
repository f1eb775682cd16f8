#pragma once

#include "kit/AlertViewDelegate.h"
#include "kit/TableView.h"
#include "kit/ViewController.h"
#include "VxSwitchOnOff.h"

#include <QPointer>
#include <QStringList>

#include <vector>

class TableViewCell;

// The settings tab: a grouped table that opens the account page, unit management, the air
// report and the message centre, chooses single-unit or group control, switches pushed
// messages on or off, opens About, the guide and the help document, shows the version, and
// logs out after a confirmation. Its rows follow the language, the units and demo mode.
class settingsViewController : public ViewController,
                               public TableViewDataSource,
                               public TableViewDelegate,
                               public AlertViewDelegate {
    Q_OBJECT
public:
    // Layouts of the rows: Chinese with air conditioners, Chinese without, other languages.
    enum class Layout { A, B, C };

    static constexpr double kTallTableHeight = 455;
    static constexpr double kShortTableHeight = 367;
    static constexpr double kRowHeight = 45;
    static constexpr double kHeaderHeight = 8;
    static constexpr int kLogoutAlertTag = 1;

    explicit settingsViewController(QObject* parent = nullptr);
    ~settingsViewController() override;

    const std::vector<QStringList>& settingText() const { return m_settingText; }
    bool isContainAirconditioner() const { return m_isContainAirconditioner; }
    Layout layout() const;
    TableView* tableView() const { return m_table; }
    VxSwitchOnOff* msgSwitch() const { return m_msgSwitch; }

    // Table.
    int numberOfSectionsInTableView(TableView*) override;
    int numberOfRowsInSection(TableView* tableView, int section) override;
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    double heightForRowAtIndexPath(TableView*, const IndexPath&) override { return kRowHeight; }
    double heightForHeaderInSection(TableView*, int) override { return kHeaderHeight; }
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    void setBackgroundImageForCell(TableViewCell* cell, int index, int count);

    bool checkOperatable(int kind);
    void pushUserManage();
    void pushAirConditionerManage();
    void controlSingel(const IndexPath& indexPath);
    void setRevMsgOnOff();
    void logout();
    void alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex) override;

    // The address of the About page and of the help document in the current language.
    static std::string aboutPagePath();
    static std::string helpDocumentPath();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    int shift() const;
    void openPage(bool help);
    void showRefusal(const char* messageKey);
    void pushScreen(ViewController* screen, const char* name, bool animated);

    QPointer<TableView> m_table;
    QPointer<VxSwitchOnOff> m_msgSwitch;
    std::vector<QStringList> m_settingText;
    bool m_isContainAirconditioner = false;
    bool m_isRemember = false;
};
