#include "noGroupViewController.h"

#include "ControlUi.h"
#include "mainViewPushDelegate.h"

#include "kit/ImageView.h"
#include "shell/XUIAlertView.h"
#include "shell/appShowIndicatorDelegate.h"

#include "network/User.h"

namespace {
constexpr const char* kMasterUserType = "1";
}  // namespace

noGroupViewController::noGroupViewController(QObject* parent) : ViewController(parent)
{
    setObjectName("noGroupViewController");
    BindingTips::Style style;
    style.lastStepTag = kLastStepTag;
    style.firstTipWithBlocksTag = kAirConditionerStep1Tag;
    m_tips = new BindingTips(style, [this](int) { goBindAirconditionView(); }, this);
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
    layoutBackground();
}

void noGroupViewController::viewWillAppear(bool)
{
    layoutBackground();
}

void noGroupViewController::layoutBackground()
{
    // The picture fills the page on either screen height.
    if (m_backgrouondView)
        m_backgrouondView->setFrame(QRectF(0, 0, ControlUi::kPageWidth, ControlUi::pageHeight()));
}

void noGroupViewController::showView()
{
    if (m_delegate && m_delegate->answers(appShowIndicatorDelegate::HideIndicator))
        m_delegate->hideIndicator();
    const auto user = User::getLoginUser();
    if (!user || user->userType() != kMasterUserType) {
        XUIAlertView::showAlert(ControlUi::text("tishi"), ControlUi::text("NOAirconToOperationMessage"), this,
                                ControlUi::text("sure"));
        return;
    }
    m_tips->start();
}

void noGroupViewController::goBindAirconditionView()
{
    if (!m_pushDelegate || !m_networkListMaker)
        return;
    if (ViewController* networkList = m_networkListMaker(m_tips->deviceKind()))
        m_pushDelegate->pushToNextViewController(networkList);
}

void noGroupViewController::alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex)
{
    XUIAlertView::releaseSlotOf(alert, buttonIndex);
}

