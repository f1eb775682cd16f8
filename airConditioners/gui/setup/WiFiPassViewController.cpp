/*
 * Takes the password for the chosen network and packs it with the network's raw name into m_conf,
 * the settings block that the next screen reads. viewDidLoad lays out the caption, box and field;
 * the next button runs OK() and doneBTN(), which checks the length, fills m_conf and pushes the
 * form. The form receives a pointer to m_conf, not a copy, so this screen has to outlive the
 * form's use of it. Temporary password bytes and m_conf itself are wiped with explicit_bzero.
 */
#include "WiFiPassViewController.h"

#include "ADHocCtrler.h"
#include "AtempBindViewController.h"
#include "SetupUi.h"

#include "kit/Button.h"
#include "kit/Fonts.h"
#include "kit/Image.h"
#include "kit/Label.h"
#include "kit/NavigationController.h"
#include "kit/View.h"
#include "shell/XUIAlertView.h"

#include "util/Log.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string.h>

namespace {
const QRectF kTitleLabel(20, 80, 280, 40);
const QRectF kPasswordLabel(20, 130, 90, 40);
// A longer caption ("Mot de passe") takes room from the field rather than shrinking.
constexpr double kPasswordLabelMaxWidth = 130;
constexpr double kPasswordRowRight = 300;
// The caption's last letter keeps clear of the box's frame ("Contraseña").
constexpr double kCaptionToBoxGap = 8;
const QMarginsF kPasswordFieldInsets(5, 4, 5, 4);
const QRectF kNextButton(55, 200, 200, 50);
// The picture's rounded ends keep their shape however wide the button is.
constexpr double kNextPictureCap = 20;
constexpr double kNextFontSize = 17;
const QColor kGrey(200, 200, 200);
}  // namespace

WiFiPassViewController::WiFiPassViewController(WaitOverlay* overlay, APInfo apinfo, QObject* parent)
    : ViewController(parent), m_overlay(overlay), m_apinfo(std::move(apinfo))
{
    setObjectName("WiFiPassViewController");
}

// explicit_bzero is used because a plain memset on memory about to be freed may be optimised away.
// The form's pointer to m_conf is no longer valid after this.
WiFiPassViewController::~WiFiPassViewController()
{
    ::explicit_bzero(&m_conf, sizeof m_conf);
}

void WiFiPassViewController::viewDidLoad()
{
    View* root = view();
    SetupUi::fillPageBackground(root);
    m_titleLb = new Label(kTitleLabel, root);
    m_titleLb->setObjectName("titleLb");
    m_titleLb->setTextColor(kGrey);
    m_titleLb->setAdjustsFontSizeToFitWidth(true);
    // "%@" is the placeholder in the localised sentence. The display name is for reading only;
    // doneBTN() sends the raw bytes instead.
    m_titleLb->setText(SetupUi::text("wifiName").replace("%@", QString::fromStdString(m_apinfo.displayName())));
    m_passwordLabel = new Label(kPasswordLabel, root);
    m_passwordLabel->setObjectName("passwordLabel");
    m_passwordLabel->setTextColor(kGrey);
    m_passwordLabel->setAdjustsFontSizeToFitWidth(true);
    m_passwordLabel->setText(SetupUi::text("PASSWORD"));
    // The caption gets its measured width plus 4 points, held between 90 and 130. A text 70.2
    // points wide gives 71 + 4 = 75, raised to 90; the box then starts at 20 + 90 + 8 = 118 and is
    // 182 wide. At the 130 limit it starts at 158 and is 142 wide.
    const double captionWidth = std::clamp(
        std::ceil(QFontMetricsF(m_passwordLabel->font()).horizontalAdvance(m_passwordLabel->text())) + 4,
        kPasswordLabel.width(), kPasswordLabelMaxWidth);
    m_passwordLabel->setFrame(QRectF(kPasswordLabel.topLeft(), QSizeF(captionWidth, kPasswordLabel.height())));
    const double boxLeft = kPasswordLabel.left() + captionWidth + kCaptionToBoxGap;
    const QRectF passwordRow(boxLeft, kPasswordLabel.top(), kPasswordRowRight - boxLeft, kPasswordLabel.height());
    // Serves as the white box behind the entry. It is created before the field under the same
    // parent, so the field is stacked on top of it.
    auto* passwordView = new Button(passwordRow, root);
    passwordView->setObjectName("passwordView");
    passwordView->setBackgroundImage(Image::named("btn_lower_nor.png"));
    m_textField = new TextField(passwordRow.marginsRemoved(kPasswordFieldInsets), root);
    m_textField->setObjectName("passwordField");
    m_textField->setSecureTextEntry(true);
    SetupUi::insetTextInItsBox(m_textField);
    m_textField->setDelegate(this);
    SetupUi::setRectButton(this, true, "cancel", [this] { cancel(); });
    m_nextButton = new Button(kNextButton, root);
    m_nextButton->setObjectName("nextButton");
    m_nextButton->setBackgroundImage(Image::named("button_login_bg2").stretchable(kNextPictureCap, kNextPictureCap));
    m_nextButton->setTitle(SetupUi::text("NextStepForBind"));
    m_nextButton->setTitleColor(Qt::white);
    m_nextButton->titleLabel()->setFont(Fonts::systemFont(kNextFontSize));
    m_nextButton->setImageToFitHeight();
    m_nextButton->addTarget(Control::TouchUpInside, [this](Control*) { OK(); });
    SetupUi::setTitle(this, QString(""));
}

// The screen is there to type the password: the keys go to the field at once, also when the
// user comes back from the form.
void WiFiPassViewController::viewDidAppear(bool)
{
    m_textField->becomeFirstResponder();
}

bool WiFiPassViewController::textFieldShouldReturn(TextField* field)
{
    // Return only ends the editing; moving on takes the next button.
    field->resignFirstResponder();
    return true;
}

void WiFiPassViewController::OK()
{
    doneBTN();
}

void WiFiPassViewController::doneBTN()
{
    m_textField->resignFirstResponder();
    // The limit applies to UTF-8 bytes, not characters: 20 letters of two bytes each make 40 and
    // are refused. Exactly 32 bytes pass and fill ap_pass with no terminating zero, so a reader of
    // the field has to stop at its size.
    QByteArray password = m_textField->text().toUtf8();
    if (password.size() > qsizetype(sizeof m_conf.ap_pass)) {
        // Cut to 32 bytes the password would be another one (maybe mid-character): the unit
        // could never join with it.
        ::explicit_bzero(password.data(), size_t(password.size()));
        XUIAlertView::showAlert({}, SetupUi::text("wifiPasswordTooLong"), this, SetupUi::text("sure"), {},
                                kPasswordTooLongTag);
        return;
    }
    // From here the password fits. m_conf is cleared before it is filled, because the user can
    // come back from the form and enter a shorter password, and the tail of the earlier one would
    // otherwise remain behind it.
    Log::addSecret(password.toStdString());
    ::explicit_bzero(&m_conf, sizeof m_conf);
    // The network's name goes back as the module sent it, also when it is not valid UTF-8.
    std::memcpy(m_conf.ap_sid, m_apinfo.rawSsid().data(), std::min(m_apinfo.rawLength(), sizeof m_conf.ap_sid));
    std::memcpy(m_conf.ap_pass, password.constData(), size_t(password.size()));
    ::explicit_bzero(password.data(), size_t(password.size()));
    m_conf.useDHCP = 1;
    auto* form = new AtempBindViewController(m_overlay, m_apinfo, &m_conf);
    // Kinds 1 and 2 pass through unchanged; every other value reaches the form as 0.
    form->setAtemBindForZacOrPur(m_kind == 1 ? 1 : m_kind == 2 ? 2 : 0);
    form->setAdC(m_adC);
    if (NavigationController* navigation = navigationController())
        navigation->pushViewController(form, true);
}

void WiFiPassViewController::cancel()
{
    if (NavigationController* navigation = navigationController())
        navigation->popViewController(true);
}

void WiFiPassViewController::alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex)
{
    XUIAlertView::releaseSlotOf(alert, buttonIndex);
}
