#pragma once

#include "kit/AlertViewDelegate.h"
#include "kit/TableView.h"
#include "kit/TextField.h"
#include "kit/ViewController.h"

#include <QStringList>

#include <memory>
#include <vector>

class Aircon;
class Button;
class Label;
class WaitOverlay;

// The group editor: every bound unit of every group, one row each, with a tick on the units of
// the group being edited. A tap moves a unit into the group or out of it (into the default
// group), the name field renames the group, the delete button deletes it. In create mode the
// group comes into being with the first unit tapped, and the screen goes on as its editor.
// Every change is made at once through the unit manager, on a worker behind the wait overlay.
class AttempMatchViewController : public ViewController,
                                  public TextFieldDelegate,
                                  public AlertViewDelegate,
                                  public TableViewDataSource,
                                  public TableViewDelegate {
    Q_OBJECT
public:
    static constexpr const char* kNoNameFallback = "诺沃物联网空调";
    static constexpr std::size_t kMaxNameLength = 10;  // ASCII counts 1, anything else 2
    static constexpr int kOneUnitGroupTag = 111;
    static constexpr int kDeleteGroupTag = 112;

    explicit AttempMatchViewController(WaitOverlay* overlay, QObject* parent = nullptr);

    void setBCreateGrp(bool create) { m_bCreateGrp = create; }
    bool bCreateGrp() const { return m_bCreateGrp; }
    const QString& groupName() const { return m_groupName; }
    TextField* textField() const { return m_textField; }
    Button* delBtn() const { return m_delBtn; }
    Button* touchBtn() const { return m_touchBtn; }
    TableView* tableView() const { return m_tableView; }
    const QStringList& rowTexts() const { return m_rowTexts; }

    // Whether the name has none of the editor's refused symbols (the double quote among them).
    static bool hasNoSpecialSymbol(const QString& name);

    void CopyDataFromMng();
    void deleteGroup();
    void backview();
    void textFieldTouchBack();
    void coverTouched();

    bool textFieldShouldBeginEditing(TextField* field) override;
    bool textFieldShouldReturn(TextField* field) override;
    void alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex) override;

    int numberOfRowsInSection(TableView*, int) override { return int(m_rowTexts.size()); }
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

private:
    QString enteredName() const;
    bool checkGroupName();
    bool alreadyExistGroupName(const QString& storedName) const;
    bool refuseSystemName(const QString& name);
    void changeGroupName();
    void changeGroupNameToSever(const QString& storedName);
    void showGroupName();
    void updateDeleteButton();
    void startAddAircon(const std::shared_ptr<Aircon>& unit, const QString& name);
    void startDelAircon(const std::shared_ptr<Aircon>& unit, const QString& name);
    void deleteCurrentGroup();
    // Runs blocking manager work on a worker behind the overlay, then done on the main thread.
    void runBehindOverlay(std::function<bool()> work, std::function<void(bool)> done);

    WaitOverlay* m_overlay;
    bool m_bCreateGrp = false;
    QString m_groupName;  // stored form; empty while none
    TextField* m_textField = nullptr;
    Label* m_nameLabel = nullptr;
    Button* m_delBtn = nullptr;
    Button* m_touchBtn = nullptr;
    TableView* m_tableView = nullptr;
    QStringList m_rowTexts;
    std::vector<std::shared_ptr<Aircon>> m_rowUnits;
};
