#pragma once

#include "SelectionItem.h"
#include "WeektimingSelectionDelegate.h"

#include "kit/TableView.h"
#include "kit/ViewController.h"
#include "kit/WeakDelegate.h"

// The list on which the user ticks any number of entries (a timer's week days or its
// units); going back hands the entries to the delegate. The caller sets the title before
// pushing the screen; the title also tells the caller which list answers.
class WeektimingSelectionViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
    Q_OBJECT
public:
    WeektimingSelectionViewController(SelectionItem::Items selections, WeektimingSelectionDelegate* delegate,
                                      QObject* parent = nullptr);

    const SelectionItem::Items& selections() const { return m_selections; }
    TableView* tableView() const { return m_tableView; }

    void setupNavigationTitle(const QString& title);
    void onBack();

    int numberOfSectionsInTableView(TableView*) override { return 1; }
    int numberOfRowsInSection(TableView*, int) override { return int(m_selections.size()); }
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    double heightForRowAtIndexPath(TableView*, const IndexPath&) override;
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

protected:
    void viewDidLoad() override;

private:
    SelectionItem::Items m_selections;
    WeakDelegate<WeektimingSelectionDelegate> m_delegate;
    TableView* m_tableView = nullptr;
};
