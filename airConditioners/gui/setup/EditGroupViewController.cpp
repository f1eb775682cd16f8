/*
 * Lets the user type one group name and hands it over as a notification; the code here neither
 * stores nor sends it. OK() trims the text, then tests for an empty name, a reserved name, refused
 * symbols, excess width and a duplicate, stopping with an alert at the first failure. A name that
 * passes is posted under kAddNewGroup and the screen is popped. The text field's delegate calls
 * clear the old text, swap the placeholder and show the clear controls during editing.
 */
#include "EditGroupViewController.h"

#include "SetupUi.h"

#include "kit/Button.h"
#include "kit/Fonts.h"
#include "kit/Image.h"
#include "kit/ImageView.h"
#include "kit/NavigationController.h"
#include "kit/View.h"
#include "shell/XAlertFactory.h"
#include "shell/XUIAlertView.h"

#include "basic/AirconMng.h"
#include "util/AppState.h"
#include "util/Log.h"
#include "util/NotificationCenter.h"
#include "util/RegularExpressions.h"

#include <QFontMetricsF>

#include <cmath>

namespace {
constexpr int kEmptyNameTag = 10000;
constexpr int kWidthAlertTag = 13204;
constexpr int kExistsAlertTag = 13205;
const QRectF kFieldBackdrop(20, 30, 280, 44);
const QRectF kField(30, 36, 230, 32);
const QRectF kClearPicture(264, 42, 20, 20);
// The touch area is larger than the 20 by 20 picture it serves, reaching 8 beyond it on the left,
// 12 on the right and 10 above and below.
const QRectF kClearArea(256, 32, 40, 40);
const QColor kPlaceholderGrey(160, 160, 160);
}  // namespace

EditGroupViewController::EditGroupViewController(const QString& groupS, QObject* parent)
    : ViewController(parent), m_groupAttemp(groupS)
{
    setObjectName("EditGroupViewController");
}

void EditGroupViewController::viewDidLoad()
{
    View* root = view();
    SetupUi::fillPageBackground(root);
    auto* backdrop = new Button(kFieldBackdrop, root);
    backdrop->setObjectName("imgButton");
    backdrop->setBackgroundImage(Image::named("btn_lower_nor.png"));
    m_textField = new TextField(kField, root);
    m_textField->setObjectName("groupNameField");
    m_textField->setDelegate(this);
    m_textField->setFont(Fonts::systemFont(kNameFontSize));
    SetupUi::setFieldOnBackdrop(m_textField);
    m_img = new ImageView(Image::named("icon_delete"), root);
    m_img->setObjectName("clearPicture");
    View::setFrameOf(m_img, kClearPicture);
    m_imgControl = new Button(kClearArea, root);
    m_imgControl->setObjectName("clearArea");
    m_imgControl->addTarget(Control::TouchUpInside, [this](Control*) { deleteText(); });
    setClearControlsHidden(true);

    SetupUi::setRectButton(this, true, "Cancel_Btn_Nav", [this] { cancel(); });
    SetupUi::setRectButton(this, false, "Sure_Btn_Nav", [this] { OK(); });
    SetupUi::setTitle(this, SetupUi::text("NameOfGroup"));

    // One of the two add captions in place of a name means a new group, so the field starts empty.
    // Callers must pass exactly the string SetupUi::text() gives for the match to work.
    if (m_groupAttemp == SetupUi::text("addStr") || m_groupAttemp == SetupUi::text("AddNewGroupTitle")) {
        m_textField->setText({});
        m_textField->setPlaceholder(SetupUi::text("groupName"));
    } else {
        m_textField->setText(m_groupAttemp);
        m_textField->setPlaceholder(SetupUi::text("notMoreThan5Characters"));
    }
}

// The screen is there to type a name: the keys go to the field at once.
void EditGroupViewController::viewDidAppear(bool)
{
    m_textField->becomeFirstResponder();
}

void EditGroupViewController::setClearControlsHidden(bool hidden)
{
    m_img->setHidden(hidden);
    m_imgControl->setHidden(hidden);
}

// Editing starts from an empty field: the name set in viewDidLoad() is dropped, not offered for
// correction.
bool EditGroupViewController::textFieldShouldBeginEditing(TextField* field)
{
    field->setText({});
    field->setPlaceholder(SetupUi::text("notMoreThan5Characters"));
    setClearControlsHidden(false);
    return true;
}

bool EditGroupViewController::textFieldShouldEndEditing(TextField* field)
{
    // The earlier name comes back as a placeholder only. The text stays empty, so OK() still
    // treats it as no name entered.
    if (field->text().isEmpty())
        field->setPlaceholder(m_groupAttemp);
    setClearControlsHidden(true);
    return true;
}

void EditGroupViewController::deleteText()
{
    m_textField->setText({});
}

void EditGroupViewController::cancel()
{
    if (NavigationController* navigation = navigationController())
        navigation->popViewController(true);
}

// The limit is the drawn width in the field's own font, not a character count, so more narrow
// letters fit than wide ones. A width equal to kMaxNameWidth is already refused.
bool EditGroupViewController::checkGroupName(const QString& name) const
{
    Log::info("edit grp:%s", name.toStdString().c_str());
    const QFontMetricsF metrics(Fonts::systemFont(kNameFontSize));
    return std::floor(metrics.horizontalAdvance(name)) < kMaxNameWidth;
}

void EditGroupViewController::OK()
{
    m_textField->resignFirstResponder();
    // Trimmed before the checks, so they see the form that is posted: blanks alone count as empty,
    // and " My Home " is caught as the reserved "My Home".
    const QString name = m_textField->text().trimmed();
    if (name.isEmpty()) {
        XUIAlertView::showAlert({}, SetupUi::text("GroupNameEmptyMessage"), this, SetupUi::text("sure"), {}, kEmptyNameTag);
        return;
    }
    if (name == "My Home" || name == QString::fromUtf8("我的家")) {
        m_textField->setText({});
        XUIAlertView::showAlert("", SetupUi::text("groupNameCannotUseSystemGrp"), this, SetupUi::text("sure"));
        return;
    }
    if (!RegularExpressions::isNoGroupNameSymbolInString(name.toStdString())) {
        Log::info("包含特殊字符");
        XUIAlertView::showAlert("", SetupUi::text("specialSymbols"), this, SetupUi::text("sure"));
        return;
    }
    if (!checkGroupName(name)) {
        if (XUIAlertView* shown = XUIAlertView::getAlertOnshow())
            shown->dismissWithNoneClicked();
        XAlertFactory::GetAlertByTag(kWidthAlertTag, this)->show();
        m_textField->setText(name);
        return;
    }
    if (!changeGroupNameToSever(name))
        return;
    NotificationCenter::defaultCenter().post(kAddNewGroup, this, {{kNewNameKey, name.toStdString()}});
    if (NavigationController* navigation = navigationController())
        navigation->popViewController(true);
}

// Only the duplicate test: despite the name, nothing is sent anywhere.
bool EditGroupViewController::changeGroupNameToSever(const QString& name)
{
    QStringList avoid = m_existGroupNames;
    // For kSetViewGroup the manager's current names replace m_existGroupNames; without a manager
    // the list stays empty and every name passes. The comparison is exact, case included, so "Den"
    // and "den" are different names.
    if (m_viewFlag == kSetViewGroup) {
        avoid.clear();
        if (AirconMng* manager = AppState::shared().pAirconMng())
            for (const std::string& group : manager->getAllGroupNames())
                avoid.push_back(QString::fromStdString(group));
    }
    if (!avoid.contains(name))
        return true;
    if (XUIAlertView* shown = XUIAlertView::getAlertOnshow())
        shown->dismissWithNoneClicked();
    XAlertFactory::GetAlertByTag(kExistsAlertTag, this)->show();
    return false;
}

void EditGroupViewController::alertViewClickedButtonAtIndex(AlertView* alert, int buttonIndex)
{
    // Both alert callbacks just pass the alert on to release its slot. Neither looks at the tag or
    // acts on the button, as the alerts here only inform.
    XUIAlertView::releaseSlotOf(alert, buttonIndex);
}

void EditGroupViewController::alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex)
{
    XUIAlertView::releaseSlotOf(alert, buttonIndex);
}
