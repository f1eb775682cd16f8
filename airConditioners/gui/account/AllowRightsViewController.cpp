/*
 * Shows which functions of one unit a member may control and switches a function on or off by a
 * tap. Loading fills parallel lists of labels and codes, and each appearance has the member fetch
 * the unit's grants before the table is redrawn. The rows take their ticks from the unit's record,
 * and a tap asks the member to set the opposite of what that record holds. Member and unit are
 * expected to be set before the screen appears; without them nothing is fetched and taps do
 * nothing.
 */
#include "AllowRightsViewController.h"

#include "AccountUi.h"
#include "shell/WorkerHandOff.h"
#include "DevInfo.h"
#include "Member.h"

#include "kit/Button.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/NavigationController.h"
#include "kit/NavigationItem.h"
#include "kit/TableViewCell.h"
#include "shell/WaitOverlay.h"

namespace {
constexpr const char* kTitle = "允许控制的功能";
constexpr const char* kFetching = "信息获取中...";
constexpr const char* kSetting = "设置中...";

// A row pairs the string-table key of its label with the function code sent for it. A code text
// may name two codes separated by a comma, which the record treats as one switch.
struct Row {
    const char* labelKey;
    const char* code;
};
constexpr Row kSectionOne[] = {{"Temper", "20e002"}, {"Mode", "20e007"}, {"Weather", "20e004"}};
constexpr Row kSectionTwo[] = {{"sleepCurve", "spc001"}, {"WindSet", "20e005,20e006"}, {"Health", "20e00c"},
                               {"setNewWind", "20e00d"}, {"addHot", "20e00b"},         {"LOCK", "20e00o"},
                               {"spritMan", "20e00q"},   {"addWater", "20e00e"}};
}  // namespace

AllowRightsViewController::AllowRightsViewController(WaitOverlay* appOverlay, QObject* parent)
    : FamilyListViewController(appOverlay, parent)
{
    setObjectName("AllowRightsViewController");
}

void AllowRightsViewController::viewDidLoad()
{
    // Labels and codes are appended in the same pass, so one row number fits both lists: row 1 of
    // the first section is "Mode" with code 20e007. A label added without its code would shift
    // every grant after it.
    for (const Row& row : kSectionOne) {
        m_listOne << AccountUi::text(row.labelKey);
        m_airOne << row.code;
    }
    for (const Row& row : kSectionTwo) {
        m_listTwo << AccountUi::text(row.labelKey);
        m_airTwo << row.code;
    }
    // This label has no code beside it, which is why its row takes no taps.
    m_listThird << AccountUi::text("videoSet");
    View* root = view();
    AccountUi::fillBackground(root, "main_2_bg.png");
    const QRectF frame(10, 0, 300, root->bounds().height());
    m_allowRight = AccountUi::makeListTable(root, frame, TableView::Style::Grouped, "allowRight", this, this);
}

void AllowRightsViewController::viewWillAppear(bool)
{
    navigationItem()->setLeftBarButtonItem(AccountUi::makeBackButton([this] { backview(); }));
    navigationItem()->setRightBarButtonItem(nullptr);
    if (m_appOverlay)
        m_appOverlay->setNavtionTitle(QString::fromUtf8(kTitle));
}

// The waiting overlay goes up before the fetch starts, and the fetch's closing step takes it down
// again.
void AllowRightsViewController::viewDidAppear(bool)
{
    if (m_appOverlay)
        m_appOverlay->showIndicatorEx(AccountUi::overlayView(this), QString::fromUtf8(kFetching), true, this);
    getRightsInfo();
}

// Member and unit are copied into the work step, so it keeps its own hold on both even if the
// screen is given others meanwhile. The grants land in the shared record, from which the reload
// then draws the ticks.
void AllowRightsViewController::getRightsInfo()
{
    auto member = m_userInfo;
    auto device = m_devInfo;
    QPointer<AllowRightsViewController> self(this);
    WorkerHandOff::run(
        this,
        [member, device] {
            if (member && device)
                member->getFuncsOfDevice(device);
        },
        [self] {
            self->m_allowRight->reloadData();
            if (self->m_appOverlay)
                self->m_appOverlay->hideIndicator(AccountUi::overlayView(self));
        });
}

int AllowRightsViewController::numberOfRowsInSection(TableView*, int section)
{
    return section == 0 ? int(m_listOne.size()) : section == 1 ? int(m_listTwo.size()) : int(m_listThird.size());
}

QString AllowRightsViewController::codeAt(const IndexPath& indexPath) const
{
    // value() returns an empty string for a row beyond the list, so a stray row yields no code.
    if (indexPath.section == 0)
        return m_airOne.value(indexPath.row);
    if (indexPath.section == 1)
        return m_airTwo.value(indexPath.row);
    return QString();
}

TableViewCell* AllowRightsViewController::cellForRowAtIndexPath(TableView*, const IndexPath& indexPath)
{
    auto* cell = new TableViewCell(TableViewCell::Style::Subtitle, "Cell");
    cell->setObjectName(QString("rightRow%1_%2").arg(indexPath.section).arg(indexPath.row));
    auto* tick = new ImageView(cell->contentView());
    // The tap handler finds the tick by this name, so both places must use the same text.
    tick->setObjectName("rightTick");
    tick->setFrame(QRectF(260, 10, 25, 25));
    AccountUi::styleRowText(cell->textLabel());
    if (indexPath.section < 2) {
        const QStringList& labels = indexPath.section == 0 ? m_listOne : m_listTwo;
        cell->textLabel()->setText(labels.value(indexPath.row));
        const bool held = m_devInfo && m_devInfo->holds(codeAt(indexPath).toStdString());
        tick->setImage(Image::named(held ? kTicked : kUnticked));
        // The first and last rows get the rounded ends of the block: with eight labels, row 0 is
        // "up", row 7 is "down" and rows 1 to 6 are "mid".
        const int last = int(labels.size()) - 1;
        const QString place = indexPath.row == 0 ? "up" : indexPath.row == last ? "down" : "mid";
        AccountUi::setRowPictures(cell, "cell_" + place + "_nor.png", "cell_" + place + "_sel");
    } else {
        cell->textLabel()->setText(m_listThird.value(0));
        // This row is always drawn ticked and does not react to touches, as there is no grant
        // behind it.
        tick->setImage(Image::named(kTicked));
        AccountUi::setRowPictures(cell, "btn_lower_nor.png", "btn_lower_sel");
        cell->setUserInteractionEnabled(false);
    }
    return cell;
}

void AllowRightsViewController::didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    // Besides the codeless last section, this drops taps that arrive while a change is running or
    // before member and unit are set.
    if (indexPath.section > 1 || m_busy || !m_userInfo || !m_devInfo)
        return;
    TableViewCell* cell = tableView->cellForRowAtIndexPath(indexPath);
    auto* tick = cell ? cell->findChild<ImageView*>("rightTick") : nullptr;
    if (!tick)
        return;
    // The tick shows the record's grant, so the wanted state is the other one.
    const std::string code = codeAt(indexPath).toStdString();
    // The state is read once, before the request, and the same value later picks the picture. A
    // pair with one code missing counts as not held, so a tap grants it.
    const bool wanted = !m_devInfo->holds(code);
    auto member = m_userInfo;
    auto device = m_devInfo;
    auto changed = std::make_shared<bool>(false);
    m_busy = true;
    if (m_appOverlay)
        m_appOverlay->showIndicator(AccountUi::overlayView(this), QString::fromUtf8(kSetting), false);
    QPointer<AllowRightsViewController> self(this);
    // A reload may delete the row while the request runs; the guarded pointer is then null and the
    // picture is left alone.
    QPointer<ImageView> shown(tick);
    WorkerHandOff::run(
        this, [member, device, code, wanted, changed] { *changed = member->setFuncForDeviceOfUser(code, wanted, device); },
        [self, shown, changed, wanted] {
            self->m_busy = false;
            if (self->m_appOverlay)
                self->m_appOverlay->hideIndicatorForLessTime(AccountUi::overlayView(self));
            // The picture changes only after a reported success, so a refused request leaves the
            // old tick standing.
            if (*changed && shown)
                shown->setImage(Image::named(wanted ? kTicked : kUnticked));
        });
}

void AllowRightsViewController::backview() { AccountUi::pop(this); }
