#include "noGroupViewController.h"

#include "ControlUi.h"
#include "mainViewPushDelegate.h"

#include "kit/BlockAlertView.h"
#include "kit/ImageView.h"
#include "kit/Screen.h"
#include "shell/XUIAlertView.h"
#include "shell/appShowIndicatorDelegate.h"

#include "network/User.h"
#include "util/MainQueue.h"
#include "util/StringAdditions.h"

#include <QPointer>

namespace {
constexpr const char* kMasterUserType = "1";
constexpr const char* kChooserMessage = "请选择您要绑定的设备";
constexpr const char* kChooserAirConditioner = "空调";
constexpr const char* kChooserPurifier = "空气净化器";
constexpr const char* kChooserDesktopUnit = "桌面净化器";
constexpr int kNextButton = 1;
}  // namespace

noGroupViewController::noGroupViewController(QObject* parent) : ViewController(parent)
{
    setObjectName("noGroupViewController");
}

void noGroupViewController::viewDidLoad()
{
    View* root = view();
    root->setObjectName("noGroupView");
    root->setFrame(QRectF(0, 0, ControlUi::kPageWidth, ControlUi::pageHeight()));
    root->setBackgroundColor(Qt::transparent);
    m_backgrouondView = new ImageView(Image::named("nogroup_bg"), root);
    m_backgrouondView->setObjectName("backgrouondView");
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
    if (StringAdditions::isChineseInterface()) {
        auto* chooser = new AlertView(QString(), QString::fromUtf8(kChooserMessage), this, ControlUi::text("cancel"),
                                      {QString::fromUtf8(kChooserAirConditioner), QString::fromUtf8(kChooserPurifier),
                                       QString::fromUtf8(kChooserDesktopUnit)});
        chooser->setTag(kKindChooserTag);
        chooser->show();
        return;
    }
    m_deviceType = kAirConditioner;
    auto* tip = new BlockAlertView(ControlUi::text("tishi"), ControlUi::text("TipsForBindZacMessage"),
                                   ControlUi::text("NotToAddNow"), {ControlUi::text("NextStepForBind")});
    tip->setTag(kAirConditionerStep1Tag);
    tip->showWithCompletion([page = QPointer(this)](BlockAlertView* alert, int buttonIndex) {
        if (alert->buttonTitleAtIndex(buttonIndex) == ControlUi::text("NotToAddNow"))
            return;
        MainQueue::async([page] {
            if (page)
                page->showTipsForBinding2();
        });
    });
}

void noGroupViewController::showTip(int tag, const char* messageKey, const char* cancelKey)
{
    XUIAlertView::showAlert(ControlUi::text("tishi"), ControlUi::text(messageKey), this, ControlUi::text(cancelKey),
                            {ControlUi::text("NextStepForBind")}, tag);
}

void noGroupViewController::showTipsForBindingStep1ForZAC()
{
    showTip(kAirConditionerStep1Tag, "TipsForBindZacMessage", "NotToAddNow");
}

void noGroupViewController::showTipsForBinding2()
{
    showTip(kLastStepTag, "TipsForBindZacMessageFor2", "cancel");
}

void noGroupViewController::showTipsForBindingStep1ForPur()
{
    showTip(kPurifierStep1Tag, "TipsForBindPurMessageStep1", "NotToAddNow");
}

void noGroupViewController::showTipsForBindingStep2ForPur()
{
    showTip(kLastStepTag, "TipsForBindPurMessageStep2", "cancel");
}

void noGroupViewController::showTipsForDesktopACBindingStep(int step)
{
    if (step == 1)
        showTip(kDesktopStep1Tag, "TipsForBindDeskTopACMessageStep1", "NotToAddNow");
    else if (step == 2)
        showTip(kLastStepTag, "TipsForBindDeskTopACMessageStep2", "cancel");
}

void noGroupViewController::goBindAirconditionView()
{
    if (!m_pushDelegate || !m_networkListMaker)
        return;
    if (ViewController* networkList = m_networkListMaker(m_deviceType))
        m_pushDelegate->pushToNextViewController(networkList);
}

void noGroupViewController::alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex)
{
    XUIAlertView::releaseSlotOf(alert, buttonIndex);
    switch (alert->tag()) {
    case kAirConditionerStep1Tag:
        if (buttonIndex == kNextButton)
            showTipsForBinding2();
        break;
    case kLastStepTag:
        if (buttonIndex == kNextButton)
            goBindAirconditionView();
        break;
    case kPurifierStep1Tag:
        if (buttonIndex == kNextButton)
            showTipsForBindingStep2ForPur();
        break;
    case kDesktopStep1Tag:
        if (buttonIndex == kNextButton)
            showTipsForDesktopACBindingStep(2);
        break;
    case kKindChooserTag:
        if (buttonIndex == 1) {
            m_deviceType = kAirConditioner;
            showTipsForBindingStep1ForZAC();
        } else if (buttonIndex == 2) {
            m_deviceType = kPurifier;
            showTipsForBindingStep1ForPur();
        } else if (buttonIndex == 3) {
            m_deviceType = kDesktopUnit;
            showTipsForDesktopACBindingStep(1);
        }
        break;
    default:
        break;
    }
}
