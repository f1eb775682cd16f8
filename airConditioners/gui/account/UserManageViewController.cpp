/*
 * Draws the signed-in account's name in a one-row table and drives a single button that clears the
 * page on the first confirmed press and leaves it on the next. An appearance raises the wait
 * overlay and starts a worker fetch; its result comes back through detailsLoaded, which fills the
 * row titles and details, then redraws. Titles, details and the button's state are file-level and
 * so shared by every instance, while the name itself belongs to one page. The table's height
 * follows its row count, so changes to the titles must be followed by reloadTable.
 */
#include "UserManageViewController.h"

#include "AccountUi.h"
#include "UserInfoEditorViewController.h"
#include "shell/WorkerHandOff.h"

#include "kit/Button.h"
#include "kit/Fonts.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/NavigationController.h"
#include "kit/NavigationItem.h"
#include "kit/TableViewCell.h"
#include "kit/TextField.h"
#include "shell/WaitOverlay.h"

#include "network/User.h"
#include "util/MainQueue.h"
#include "util/NotificationCenter.h"

#include <map>

namespace {
// The tip runs to as many lines as a language needs (four at most).
constexpr double kTipHeight = 80;

// One account page state for the process, as every page shares it.
QStringList g_rowTitles;
// Drawing a row only tests whether this map is empty; the text shown comes from m_nameStr.
std::map<QString, QString> g_userDetails;
// True while a press of the button asks to clear the page, false once it leads back. It also
// decides whether a fetch that finishes late may still fill the page.
bool g_deleteOffered = false;

}  // namespace

UserManageViewController::UserManageViewController(WaitOverlay* appOverlay, QObject* parent)
    : ViewController(parent), m_appOverlay(appOverlay)
{
    setObjectName("UserManageViewController");
}

UserManageViewController::~UserManageViewController()
{
    // The observer was registered with this page as its owner, so it has to go before the page
    // does.
    NotificationCenter::defaultCenter().removeObserversOf(this);
}

QStringList UserManageViewController::rowTitles() { return g_rowTitles; }
bool UserManageViewController::deleteOffered() { return g_deleteOffered; }

void UserManageViewController::viewDidLoad()
{
    if (m_appOverlay)
        m_appOverlay->setNavtionTitle(AccountUi::text("userManageBarTitle"));
    m_nameStr.clear();
    View* root = view();
    AccountUi::fillBackground(root, "main_2_bg.png");
    m_userManageTableView = new TableView(QRectF(0, 20, 320, kRowHeight), TableView::Style::Plain, root);
    m_userManageTableView->setObjectName("userManageTableView");
    m_userManageTableView->setSeparatorStyle(TableView::SeparatorStyle::None);
    m_userManageTableView->setBackgroundView(new ImageView(Image::named("main_2_bg.png")));
    m_tipLab = new Label(QRectF(20, 110, 280, kTipHeight), root);
    m_tipLab->setObjectName("tipLab");
    m_tipLab->setNumberOfLines(0);
    m_tipLab->setText(AccountUi::text("PleaseGoToNorvoWebHost"));
    // Placed from the bottom edge: in a view 460 high the button spans 350 to 394, leaving 66
    // below it.
    m_cancelBtn = new Button(QRectF(30, root->bounds().height() - 110, 260, 44), root);
    m_cancelBtn->setObjectName("cancelBtn");
    m_cancelBtn->setTitleColor(Qt::white);
    m_cancelBtn->setBackgroundImage(Image::named("button_login_bg2.png").stretchable(20, 20));
    m_cancelBtn->addTarget(Control::TouchUpInside, [this](Control*) { cancelButton(); });
    m_userManageTableView->setDataSource(this);
    m_userManageTableView->setDelegate(this);
}

void UserManageViewController::viewWillAppear(bool)
{
    // The titles outlive a page, so a row may already be drawn here before the new details arrive.
    // This runs ahead of setFrame below, which keeps the height set here.
    reloadTable();
    // Each appearance arms the button again and undoes an earlier clearing. It must precede the
    // fetch, because detailsLoaded drops its result while this is false.
    g_deleteOffered = true;
    Button* back = AccountUi::makeBackButton([this] { backview(); });
    navigationItem()->setLeftBarButtonItems({BarButtonItem::fixedSpace(-10), BarButtonItem::withCustomView(back)});
    navigationItem()->setRightBarButtonItem(nullptr);
    m_userManageTableView->setFrame(QRectF(10, 40, 300, m_userManageTableView->frame().height()));
    if (NavigationController* navigation = navigationController())
        navigation->setNavigationBarHidden(false);
}

void UserManageViewController::viewDidAppear(bool)
{
    if (m_appOverlay)
        m_appOverlay->showIndicatorEx(AccountUi::overlayView(this), AccountUi::text("gettingInfo"), true, this);
    getUserInfo();
}

void UserManageViewController::viewDidDisappear(bool)
{
    // The next appearance therefore starts with a blank name until its own fetch delivers one.
    m_nameStr.clear();
}

void UserManageViewController::getUserInfo()
{
    // Shared by both lambdas, so the storage lasts until the second has run. It starts as an empty
    // name and false, which is what arrives when nobody is logged in.
    auto details = std::make_shared<std::pair<QString, bool>>();
    QPointer<UserManageViewController> self(this);
    WorkerHandOff::run(
        this,
        [details] {
            const auto user = User::getLoginUser();
            if (user) {
                user->getUserDetailInfo();  // refreshes the e-mail and mobile of the session's user
                *details = {QString::fromStdString(user->name()), true};
            }
        },
        [self, details] { self->detailsLoaded(details->first, details->second); });
}

void UserManageViewController::detailsLoaded(const QString& name, bool hasUser)
{
    // The overlay can be cancelled while the details are asked for: a page the user cleared
    // meanwhile stays cleared, its button still leading back.
    if (!g_deleteOffered) {
        // This early exit has to take the overlay down too, or it would stay over the cleared
        // page.
        if (m_appOverlay)
            m_appOverlay->hideIndicator(AccountUi::overlayView(this));
        return;
    }
    // Any title makes the single row appear, and only the first of the three is drawn.
    g_rowTitles = {AccountUi::text("mustUserName"), AccountUi::text("phone"), AccountUi::text("email")};
    // Emptied first so that without a logged-in user the row shows its title and no value field.
    g_userDetails.clear();
    if (hasUser) {
        m_nameStr = name;
        g_userDetails["name"] = name;
    }
    m_cancelBtn->setTitle(AccountUi::text("cl"));
    // This method runs after every fetch, so the stored id keeps the page from registering twice;
    // 0 means not registered yet.
    if (!m_changeObserver) {
        QPointer<UserManageViewController> self(this);
        m_changeObserver = NotificationCenter::defaultCenter().addObserver(UserInfoEditorViewController::kChangeInfo, this, [self](const Notification&) {
            // The reload is queued and the page may be destroyed before its turn, hence the
            // guarded pointer tested inside.
            MainQueue::async([self] {
                if (self)
                    self->reloadTable();
            });
        });
    }
    m_tipLab->setTextColor(AccountUi::grey(200));
    m_tipLab->setFont(Fonts::systemFont(14));
    m_tipLab->setShadowColor(AccountUi::grey(30));
    m_tipLab->setShadowOffset(QPointF(0, 2));
    m_tipLab->setText(AccountUi::text("PleaseGoToNorvoWebHost"));
    reloadTable();
    if (m_appOverlay)
        m_appOverlay->hideIndicator(AccountUi::overlayView(this));
}

void UserManageViewController::reloadTable()
{
    m_userManageTableView->reloadData();
    const QRectF frame = m_userManageTableView->frame();
    // The row count is either 0 or 1, giving a height of 0 or 50; position and width stay as they
    // were.
    m_userManageTableView->setFrame(QRectF(frame.topLeft(), QSizeF(frame.width(), kRowHeight * numberOfRowsInSection(m_userManageTableView, 0))));
}

int UserManageViewController::numberOfRowsInSection(TableView*, int)
{
    // Having titles is the sole condition for the row: before the first fetch of the process, or
    // after a clearing, the table is empty.
    return g_rowTitles.isEmpty() ? 0 : 1;
}

TableViewCell* UserManageViewController::cellForRowAtIndexPath(TableView*, const IndexPath&)
{
    auto* cell = new TableViewCell(TableViewCell::Style::Subtitle, "Cell");
    cell->setObjectName("nameRow");
    AccountUi::setRowPictures(cell, "btn_lower_nor.png", "btn_lower_sel");
    cell->setSelectionStyle(TableViewCell::SelectionStyle::None);
    cell->textLabel()->setText(g_rowTitles.value(0));
    AccountUi::styleRowText(cell->textLabel());
    if (!g_userDetails.empty()) {
        auto* value = new TextField(QRectF(110, 12.5, 180, 20), cell->contentView());
        value->setObjectName("nameValue");
        // A text field used purely for display, so it must not accept typing.
        value->setReadOnly(true);
        value->setAlignment(Qt::AlignRight);
        value->setFont(Fonts::systemFont(15.8));
        value->setStyleSheet(QString("QLineEdit { background: transparent; border: none; color: %1; }")
                                 .arg(AccountUi::valueColor().name()));
        value->setText(m_nameStr);
    }
    return cell;
}

void UserManageViewController::didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    // The row leads nowhere; dropping the selection is all a tap does.
    tableView->deselectRowAtIndexPath(indexPath, true);
}

void UserManageViewController::cancelButton()
{
    // After a confirmed clearing the same button acts as the way back, without asking again.
    if (!g_deleteOffered) {
        AccountUi::pop(this);
        return;
    }
    // Clearing the page is all this offers; its texts say so and claim no deletion.
    AccountUi::showAlert(QString(), AccountUi::text("clearAccountPageConfirm"), this, AccountUi::text("cancel"),
                         {AccountUi::text("sure")});
}

void UserManageViewController::alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex)
{
    // Done ahead of the index test so that the slot is released whichever answer was given.
    AccountUi::releaseAlertSlot(alert, buttonIndex);
    // Index 1 is the confirming button; every other index leaves the page as it is.
    if (buttonIndex != 1)
        return;
    // Must come before reloadTable, which then counts no rows and shrinks the table to zero
    // height. The name and the details map are left alone, since without titles nothing draws
    // them.
    g_rowTitles.clear();
    reloadTable();
    g_deleteOffered = false;
    m_cancelBtn->setTitle(AccountUi::text("Back"));
}

void UserManageViewController::onCancelClicked()
{
    // Only the overlay goes away. The fetch is not stopped, and its result still fills the page
    // unless the page has been cleared meanwhile.
    if (m_appOverlay)
        m_appOverlay->hideIndicator(AccountUi::overlayView(this));
}

void UserManageViewController::backview()
{
    AccountUi::pop(this);
}
