/*
 * Takes a typed account name, adds it as a family member through a web call on a worker thread,
 * and opens the new member's units. A tap on the button built in viewDidLoad() enters search(),
 * which answers an empty name with an alert and otherwise raises m_busy and the overlay before
 * handing the call to the worker. The closing step lowers both again whatever the call brought,
 * and pushes the units page only when a member came back. The text field's delegate calls show the
 * clear picture while the name is being edited.
 */
#include "searchPersonViewController.h"

#include "AccountUi.h"
#include "shell/WorkerHandOff.h"
#include "AirRightsViewController.h"
#include "Member.h"
#include "MemberMng.h"
#include "UserRightsViewController.h"

#include "kit/Button.h"
#include "kit/Fonts.h"
#include "kit/ImageView.h"
#include "kit/NavigationController.h"
#include "kit/NavigationItem.h"
#include "shell/WaitOverlay.h"

namespace {
constexpr const char* kTitle = "添加子用户";
constexpr const char* kNameMissing = "必须输入用户名";
constexpr const char* kNameMissingButton = "确定";
constexpr const char* kAdding = "添加中...";
}  // namespace

searchPersonViewController::searchPersonViewController(WaitOverlay* appOverlay, QObject* parent)
    : ViewController(parent), m_appOverlay(appOverlay)
{
    setObjectName("searchPersonViewController");
}

void searchPersonViewController::viewDidLoad()
{
    View* root = view();
    AccountUi::fillBackground(root, "main_2_bg.png");
    auto* row = new ImageView(Image::named("btn_lower_nor.png"), root);
    row->setFrame(QRectF(10, 20, 300, 45));
    m_textfeild = AccountUi::makeValueEntry(root, QRectF(20, 30, 240, 25));
    m_textfeild->setPlaceholder(AccountUi::text("inputuserPlaceholder"));
    // A name given through setSubUserName() prefills the entry. It is read only here, so it has to
    // be set before the view loads.
    m_textfeild->setText(m_subUserName);
    m_textfeild->setDelegate(this);
    m_clear = AccountUi::makeClearPicture(root, [this] { deleteText(); });
    auto* addButton = new Button(QRectF(30, 90, 260, 44), root);
    addButton->setObjectName("searchButton");
    addButton->setTitle(AccountUi::text("Add_Btn_Nav"));
    addButton->setTitleColor(Qt::white);
    addButton->setBackgroundImage(Image::named("button_login_bg2.png").stretchable(20, 20));
    addButton->addTarget(Control::TouchUpInside, [this](Control*) { search(); });
}

void searchPersonViewController::viewWillAppear(bool)
{
    navigationItem()->setLeftBarButtonItem(AccountUi::makeBackButton([this] { backview(); }));
    navigationItem()->setRightBarButtonItem(nullptr);
    if (m_appOverlay)
        m_appOverlay->setNavtionTitle(QString::fromUtf8(kTitle));
}

void searchPersonViewController::search()
{
    // The keyboard goes first, so it is down even when one of the checks below ends the call.
    m_textfeild->resignFirstResponder();
    // A second tap while a request is out is dropped, so the same name is not sent twice.
    if (m_busy)
        return;
    // The text is taken out here and the worker gets its own copy, so the worker does not touch
    // the text field.
    const std::string name = m_textfeild->text().toStdString();
    if (name.empty()) {
        AccountUi::showAlert(QString(), QString::fromUtf8(kNameMissing), this, QString::fromUtf8(kNameMissingButton));
        return;
    }
    // The web call runs on a worker while the overlay keeps the screen waiting.
    m_busy = true;
    if (m_appOverlay)
        m_appOverlay->showIndicator(AccountUi::overlayView(this), QString::fromUtf8(kAdding), false);
    // A slot shared by the two steps: the worker writes the inner pointer and the closing step
    // reads it. It stays null when no member was added.
    auto added = std::make_shared<std::shared_ptr<Member>>();
    QPointer<searchPersonViewController> self(this);
    WorkerHandOff::run(
        this, [name, added] { *added = MemberMng::addSubUser(name); },
        [self, added] {
            // Lowered before the result is looked at, so the button works again after a refusal
            // too.
            self->m_busy = false;
            if (self->m_appOverlay)
                self->m_appOverlay->hideIndicatorForLessTime(AccountUi::overlayView(self));
            if (!*added)
                return;  // the refusal reaches the user through "netWorkError"
            // With a member owner set, the units page gets the object that addMember() returns;
            // without one it gets the object from the call.
            std::shared_ptr<Member> member = *added;
            if (self->m_memberOwner)
                member = self->m_memberOwner->addMember(member);
            auto* units = new AirRightsViewController(self->m_appOverlay);
            units->setUserInfo(member);
            units->setPopSum(1);
            AccountUi::push(self, units);
        });
}

bool searchPersonViewController::textFieldShouldBeginEditing(TextField*)
{
    m_clear.setShown(true);
    return true;
}

bool searchPersonViewController::textFieldShouldEndEditing(TextField*)
{
    m_clear.setShown(false);
    return true;
}

bool searchPersonViewController::textFieldShouldReturn(TextField* field)
{
    field->resignFirstResponder();
    return true;
}

void searchPersonViewController::deleteText()
{
    // The text goes only while the picture is shown, which the delegate calls above tie to
    // editing.
    if (!m_clear.picture->isHidden())
        m_textfeild->clear();
}

void searchPersonViewController::backgroundTap() { m_textfeild->resignFirstResponder(); }
void searchPersonViewController::backview() { AccountUi::pop(this); }

void searchPersonViewController::alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex)
{
    AccountUi::releaseAlertSlot(alert, buttonIndex);
}
