#pragma once

#include "kit/TableView.h"
#include "kit/ViewController.h"

#include <QPointer>
#include <QStringList>

class ImageView;
class WaitOverlay;

// The week-day picker of a sleep curve: the seven days, Monday first, each ticked or not. The
// editor gives it the curve's days and reads the ticks back when it comes on screen again.
class sleepWeekViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
    Q_OBJECT
public:
    static constexpr double kRowHeight = 44;

    explicit sleepWeekViewController(WaitOverlay* appOverlay, QObject* parent = nullptr);

    // The days "1" (Monday) to "7" (Sunday) given by the editor; other items are ignored.
    void setSelectWeekArry(const QStringList& days) { m_selectWeekArry = days; }
    const QStringList& selectWeekArry() const { return m_selectWeekArry; }
    // One flag per day, Monday first: "1" chosen, "0" not.
    const QStringList& weekSelectAy() const { return m_weekSelectAy; }
    const QStringList& weekAy() const { return m_weekAy; }
    TableView* dateTableView() const { return m_dateTableView; }
    ImageView* sleepWeekDayImage() const { return m_sleepWeekDayImage; }

    void leftBtnClick();

    int numberOfRowsInSection(TableView*, int) override { return 7; }
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    double heightForRowAtIndexPath(TableView*, const IndexPath&) override { return kRowHeight; }
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

protected:
    void viewDidLoad() override;

private:
    QPointer<WaitOverlay> m_appOverlay;
    QStringList m_selectWeekArry;
    QStringList m_weekAy;
    QStringList m_weekSelectAy;
    TableView* m_dateTableView = nullptr;
    ImageView* m_sleepWeekDayImage = nullptr;
};
