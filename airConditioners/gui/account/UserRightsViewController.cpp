/*
 * Lists the family members, one table section per member, and opens a member's units or the
 * add-member screen from there. An appearance raises the wait overlay, has a worker fetch the
 * members and then replaces the whole list, redraws and lowers the overlay. The section number is
 * the index into m_useInfo throughout, so the table must be reloaded whenever that vector changes.
 */
#include "UserRightsViewController.h"

#include "AccountUi.h"
#include "shell/WorkerHandOff.h"
#include "AirRightsViewController.h"
#include "Member.h"
#include "MemberMng.h"
#include "searchPersonViewController.h"

#include "kit/Button.h"
#include "kit/Fonts.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/NavigationController.h"
#include "kit/NavigationItem.h"
#include "kit/TableViewCell.h"
#include "shell/WaitOverlay.h"

namespace {
constexpr const char* kTitle = "权限分配";
constexpr const char* kFetching = "信息获取中...";
// The placeholder takes the number of units, so a member with 3 units shows "3台".
constexpr const char* kUnitCount = "%1台";
}  // namespace

UserRightsViewController::UserRightsViewController(WaitOverlay* appOverlay, QObject* parent)
    : FamilyListViewController(appOverlay, parent)
{
    setObjectName("UserRightsViewController");
}

void UserRightsViewController::viewDidLoad()
{
    m_useInfo.clear();
    View* root = view();
    AccountUi::fillBackground(root, "main_2_bg.png");
    m_lab = new Label(QRectF(20, 10, 280, 24), root);
    m_lab->setObjectName("lab");
    m_lab->setText(AccountUi::text("familyMembers"));
    QColor caption = AccountUi::grey(150);
    caption.setAlphaF(0.75);
    m_lab->setTextColor(caption);
    m_lab->setShadowColor(QColor(0, 0, 0, 191));
    m_lab->setShadowOffset(QPointF(0, 1));
    m_lab->setFont(Fonts::systemFont(15));
    // The table takes all the height below the caption: a view 460 high gives it 420.
    const QRectF frame(10, 40, 300, root->bounds().height() - 40);
    m_tableview = AccountUi::makeListTable(root, frame, TableView::Style::Plain, "tableview", this, this);

    Button* back = AccountUi::makeBackButton([this] { backview(); });
    Button* addButton = Button::createButtonOfRectType(AccountUi::text("Add_Btn_Nav"), 13);
    addButton->setObjectName("addButton");
    addButton->addTarget(Control::TouchUpInside, [this](Control*) { add(); });
    navigationItem()->setLeftBarButtonItem(back);
    navigationItem()->setRightBarButtonItem(addButton);
}

void UserRightsViewController::viewWillAppear(bool)
{
    if (m_appOverlay)
        m_appOverlay->setNavtionTitle(QString::fromUtf8(kTitle));
}

void UserRightsViewController::viewDidAppear(bool)
{
    // Passing this page as the last argument lets the overlay report back to it while the fetch
    // runs.
    if (m_appOverlay)
        m_appOverlay->showIndicatorEx(AccountUi::overlayView(this), QString::fromUtf8(kFetching), true, this);
    getMembersInfo();
}

void UserRightsViewController::getMembersInfo()
{
    // The optional keeps "no answer" apart from "no members", and shared ownership keeps it alive
    // from the worker to the completion.
    auto members = std::make_shared<std::optional<MemberMng::Members>>();
    QPointer<UserRightsViewController> self(this);
    WorkerHandOff::run(
        this, [members] { *members = MemberMng::getInfosOfMembers(); },
        [self, members] {
            // Cleared in either case, so a fetch without a result leaves an empty list instead of
            // the previous one. Entries appended by addMember are replaced here as well.
            self->m_useInfo.clear();
            if (*members)
                self->m_useInfo = **members;
            // Reloaded only after the vector is final, because the section count and the cells
            // read it directly.
            self->m_tableview->reloadData();
            if (self->m_appOverlay)
                self->m_appOverlay->hideIndicator(AccountUi::overlayView(self));
        });
}

std::shared_ptr<Member> UserRightsViewController::addMember(const std::shared_ptr<Member>& member)
{
    // A null member is refused, as the cells dereference every entry without a check.
    if (!member)
        return nullptr;
    m_useInfo.push_back(member);
    // The table does not exist until viewDidLoad has run, while this method is public and may be
    // called earlier.
    if (m_tableview)
        m_tableview->reloadData();
    return m_useInfo.back();
}

TableViewCell* UserRightsViewController::cellForRowAtIndexPath(TableView*, const IndexPath& indexPath)
{
    // Each section holds one row, so with three members the sections 0 to 2 name the entries and
    // the row number is ignored. An index beyond the list makes at() throw.
    const auto& member = m_useInfo.at(indexPath.section);
    auto* cell = new TableViewCell(TableViewCell::Style::Subtitle, "Cell");
    cell->setObjectName(QString("memberRow%1").arg(indexPath.section));
    AccountUi::setRowPictures(cell, "btn_lower_nor.png", "btn_lower_sel");
    cell->textLabel()->setText(QString::fromStdString(member->usrid()));
    AccountUi::styleRowText(cell->textLabel());
    auto* count = new Label(QRectF(210, 0, 60, 40), cell->contentView());
    count->setObjectName("unitCount");
    count->setTextAlignment(Qt::AlignRight);
    count->setTextColor(AccountUi::valueColor());
    count->setFont(Fonts::systemFont(15.8));
    count->setText(QString::fromUtf8(kUnitCount).arg(member->devInfos().size()));
    auto* arrow = new ImageView(Image::named("arrow_enter.png"));
    arrow->setFrame(QRectF(0, 0, 12, 21));
    cell->setAccessoryView(arrow);
    return cell;
}

void UserRightsViewController::didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    auto* units = new AirRightsViewController(m_appOverlay);
    // The member is handed over before the push, so the units screen has it when it appears.
    units->setUserInfo(m_useInfo.at(indexPath.section));
    AccountUi::push(this, units);
}

void UserRightsViewController::add()
{
    auto* screen = new searchPersonViewController(m_appOverlay);
    // Gives the add-member screen the page whose addMember takes the new entry.
    screen->setMemberOwner(this);
    AccountUi::push(this, screen);
}

void UserRightsViewController::backview() { AccountUi::pop(this); }
