/*
 * Declares the controller behind a form shown as a table of four sections, which gathers a new
 * unit's details and then hands them to a ConfigurationRun. One object is data source and delegate
 * of the table and also takes the text field, alert and indicator callbacks, so all of these meet
 * in the same private members. What the user picks is kept there until OK() is called, and from
 * then on the owned run and the progress alert carry the state.
 */
#pragma once

#include "APInfo.h"
#include "ConfigurationRun.h"

#include "kit/AlertViewDelegate.h"
#include "kit/TableView.h"
#include "kit/TextField.h"
#include "kit/ViewController.h"
#include "shell/appShowIndicatorDelegate.h"

#include "protocol/ProtocolTypes.h"

#include <QPointer>
#include <QStringList>

#include <memory>
#include <optional>

// The header uses only pointers to these types, so declaring them is enough. BQAlertView is the
// exception: the inline progressAlertView() converts a QPointer to it, and that conversion needs
// the complete type.
class ADHocCtrler;
#include "shell/BQAlertView.h"
class BQProcessingView;
class Button;
class WaitOverlay;

// The new-unit form, last step of provisioning: the unit's nickname, type (air conditioners
// only), city and group; OK checks them and starts the configuration run, shown by a progress
// alert in three stages, which ends handing over to the unit manager's start-up.
class AtempBindViewController : public ViewController,
                                public TableViewDataSource,
                                public TableViewDelegate,
                                public TextFieldDelegate,
                                public AlertViewDelegate,
                                public appShowIndicatorDelegate {
    Q_OBJECT
public:
    static constexpr int kProgressAlertTag = 2002;
    static constexpr int kNoConnectionAlertTag = 3000;
    // Two separate limits, as a text short in units can still be long in bytes: eleven characters
    // of three bytes each stay under 20 units but make 33 bytes, one over the second limit.
    static constexpr int kMaxNickNameUnits = 20;
    static constexpr int kMaxNickNameBytes = 32;

    // confD: the password screen's record, read when OK is accepted (the run keeps a copy).
    AtempBindViewController(WaitOverlay* overlay, APInfo apinfo, const _conf_info_* confD, QObject* parent = nullptr);
    ~AtempBindViewController() override;

    // Only stores the value and redraws nothing, so a caller that changes it while the table is
    // showing has to reload the table.
    void setAtemBindForZacOrPur(int kind) { m_kind = kind; }
    int atemBindForZacOrPur() const { return m_kind; }
    // Ownership is shared: the controller lives at least as long as this form holds the pointer.
    // Null is stored without a check.
    void setAdC(std::shared_ptr<ADHocCtrler> controller) { m_adC = std::move(controller); }
    const std::shared_ptr<ADHocCtrler>& adC() const { return m_adC; }

    TableView* tableView() const { return m_tableView; }
    TextField* nickNameField() const { return m_textField; }
    Button* nextButton() const { return m_nextButton; }
    BQAlertView* progressAlertView() const { return m_progressAlertView; }
    const QStringList& groupDataAry() const { return m_groupDataAry; }
    int selectRow() const { return m_selectRow; }
    int clicktypeRow() const { return m_clicktypeRow; }
    QString cityText() const;

    void OK();
    void backToParentView();
    void cancel() override;
    unsigned answeredOperations() const override { return Cancel; }

    // A nickname the form refuses: the key of its message, none when it passes.
    static std::optional<const char*> nickNameProblem(const QString& name);

    int numberOfSectionsInTableView(TableView*) override { return 4; }
    int numberOfRowsInSection(TableView*, int section) override;
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    // Sections count from 0 to 3, so this gives the last one a 40-high header and leaves 1 for the
    // others.
    double heightForHeaderInSection(TableView*, int section) override { return section == 3 ? 40 : 1; }
    double heightForRowAtIndexPath(TableView*, const IndexPath& indexPath) override;
    double heightForFooterInSection(TableView*, int section) override;
    QWidget* viewForHeaderInSection(TableView*, int section) override;
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    bool textFieldShouldReturn(TextField* field) override;
    void textFieldDidEndEditing(TextField* field) override;
    void alertViewClickedButtonAtIndex(AlertView* alert, int buttonIndex) override;
    void alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutForHeight();
    void chooseGroup(int index);
    void revealGroupChoice();
    void addnewgroup(const std::string& name);
    void changeCityInfo(const std::string& cityId, const std::string& cityName);
    void showCatalogueAlert(int tag, const char* purifierMessage);
    void showProgress(const QString& message, double progress);
    void dismissProgress();
    void showStage(int stage);
    void configurationFailed();
    void cloudUnreachable();
    void finishConfigAndDoLogin();
    void showHandOverWait();
    QWidget* coveredView();

    WaitOverlay* m_overlay;
    APInfo m_apinfo;
    // Held as a bare pointer and not owned, so the record must stay alive until OK has read it.
    const _conf_info_* m_confD;
    std::shared_ptr<ADHocCtrler> m_adC;
    int m_kind = 0;
    int m_clicktypeRow = 1;
    QStringList m_groupDataAry;
    int m_selectRow = 0;
    QString m_groupName;
    bool m_isPopupGroupTable = false;
    std::vector<std::string> m_locationInfo;
    // Id and title are set or absent together, so a city is never half chosen.
    std::optional<std::pair<std::string, std::string>> m_locationNode;  // id, title
    TableView* m_tableView = nullptr;
    TextField* m_textField = nullptr;
    Button* m_nextButton = nullptr;
    // Turns null by itself when the alert is deleted, so test it before each use.
    QPointer<BQAlertView> m_progressAlertView;
    BQProcessingView* m_processingView = nullptr;
    // The form is the run's sole owner. Being the last member, it is destroyed first, while the
    // members above still exist.
    std::unique_ptr<ConfigurationRun> m_run;
};
