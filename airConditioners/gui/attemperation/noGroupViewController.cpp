/*
 * Fills the page of an account with nothing to operate and decides what its user is told. Each
 * showView hides the caption and then branches: a master gets the binding tips, which lead through
 * goBindAirconditionView to the network list, while anyone else gets an alert. The caption comes
 * back when the tips are put off or the alert is dismissed, worded for the one or the other. The
 * push delegate and the list maker must both be set before the tips can lead anywhere.
 */
#include "noGroupViewController.h"

#include "ControlUi.h"
#include "mainViewPushDelegate.h"

#include "kit/Fonts.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "shell/XUIAlertView.h"
#include "shell/appShowIndicatorDelegate.h"

#include "network/User.h"

namespace {
constexpr const char* kMasterUserType = "1";
// Below the faded unit of the background picture.
constexpr double kCaptionY = 280;
constexpr double kCaptionHeight = 66;
constexpr double kCaptionMargin = 20;
constexpr double kTextSize = 15;
const QColor kCaptionColor(230, 230, 230);

// With no user logged in this is false, so showView takes the path of the notice and starts no
// tips.
bool isMaster()
{
    const auto user = User::getLoginUser();
    return user && user->userType() == kMasterUserType;
}
}  // namespace

noGroupViewController::noGroupViewController(QObject* parent) : ViewController(parent)
{
    setObjectName("noGroupViewController");
    BindingTips::Style style;
    style.lastStepTag = kLastStepTag;
    style.firstTipWithBlocksTag = kAirConditionerStep1Tag;
    m_tips = new BindingTips(style, [this](int) { goBindAirconditionView(); }, this);
    m_tips->setPutOff([this] { showCaption(true); });
}

void noGroupViewController::viewDidLoad()
{
    View* root = view();
    root->setObjectName("noGroupView");
    root->setFrame(QRectF(0, 0, ControlUi::kPageWidth, ControlUi::pageHeight()));
    root->setBackgroundColor(Qt::transparent);
    m_backgrouondView = new ImageView(Image::named("nogroup_bg"), root);
    m_backgrouondView->setObjectName("backgrouondView");
    m_backgrouondView->setHoldsImageOnlyWhileShown(true);
    // Once the tips or the notice are answered, the page says why it is empty.
    m_caption = new Label(QRectF(kCaptionMargin, kCaptionY, ControlUi::kPageWidth - 2 * kCaptionMargin, kCaptionHeight), root);
    m_caption->setObjectName("noGroupCaption");
    m_caption->setFont(Fonts::systemFont(kTextSize));
    m_caption->setTextColor(kCaptionColor);
    m_caption->setTextAlignment(Qt::AlignHCenter);
    m_caption->setNumberOfLines(3);
    m_caption->setHidden(true);
    layoutBackground();
}

void noGroupViewController::viewWillAppear(bool)
{
    layoutBackground();
}

// Runs from viewDidLoad and again before each appearance, so a page height that changed in between
// is picked up.
void noGroupViewController::layoutBackground()
{
    // The picture fills the page on either screen height.
    if (m_backgrouondView)
        m_backgrouondView->setFrame(QRectF(0, 0, ControlUi::kPageWidth, ControlUi::pageHeight()));
}

void noGroupViewController::showCaption(bool master)
{
    // The label is made in viewDidLoad, so the view is asked for first; without that, a call
    // before the page was loaded would meet a null m_caption.
    view();
    m_caption->setText(ControlUi::text(master ? "NOAirconNorGroupMessage" : "NOAirconToOperationMessage"));
    m_caption->setHidden(false);
}

void noGroupViewController::hideCaption()
{
    view();
    m_caption->setHidden(true);
}

void noGroupViewController::showView()
{
    if (m_delegate && m_delegate->answers(appShowIndicatorDelegate::HideIndicator))
        m_delegate->hideIndicator();
    // The page's word waits until the tips or the notice are answered.
    hideCaption();
    if (!isMaster()) {
        XUIAlertView::showAlert(ControlUi::text("tishi"), ControlUi::text("NOAirconToOperationMessage"), this,
                                ControlUi::text("sure"));
        return;
    }
    m_tips->start();
}

void noGroupViewController::goBindAirconditionView()
{
    // Both links come from outside through setters; with either one unset the tips end without
    // opening a screen. The maker may also return null for a device kind, and then nothing is
    // pushed.
    if (!m_pushDelegate || !m_networkListMaker)
        return;
    if (ViewController* networkList = m_networkListMaker(m_tips->deviceKind()))
        m_pushDelegate->pushToNextViewController(networkList);
}

void noGroupViewController::alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex)
{
    XUIAlertView::releaseSlotOf(alert, buttonIndex);
    // The family member's notice was read: the page keeps its word.
    showCaption(false);
}

