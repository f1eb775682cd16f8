/*
 * Runs a chain of alerts in which the way one is dismissed decides the next. The chooser and the
 * plain tips come back through alertViewDidDismissWithButtonIndex, which goes by the alert's tag;
 * tips with blocks come back through their own completion instead. The device kind is set before
 * the first tip shows and is handed to the network-list callback at the end.
 */
#include "BindingTips.h"

#include "XUIAlertView.h"

#include "kit/AlertView.h"
#include "kit/BlockAlertView.h"

#include "util/LocalizedStrings.h"
#include "util/MainQueue.h"
#include "util/StringAdditions.h"

#include <QPointer>

namespace {
// Shown in the Chinese interface alone, so these are literal texts and not keys for
// LocalizedStrings.
constexpr const char* kChooserMessage = "请选择您要绑定的设备";
constexpr const char* kChooserAirConditioner = "空调";
constexpr const char* kChooserPurifier = "空气净化器";
constexpr const char* kChooserDesktopUnit = "桌面净化器";
// The cancel button is not among the buttons counted from 1, so a tip's single other button has
// index 1.
constexpr int kNextButton = 1;

QString text(const char* key)
{
    return QString::fromStdString(LocalizedStrings::text(key));
}
}  // namespace

BindingTips::BindingTips(Style style, OpenNetworkList openNetworkList, QObject* parent)
    : QObject(parent), m_style(style), m_openNetworkList(std::move(openNetworkList))
{
    setObjectName("bindingTips");
}

void BindingTips::start()
{
    if (StringAdditions::isChineseInterface()) {
        // The order of these titles must match the branches for button indexes 1, 2 and 3 in
        // alertViewDidDismissWithButtonIndex.
        auto* chooser = new AlertView(QString(), QString::fromUtf8(kChooserMessage), this, text("cancel"),
                                      {QString::fromUtf8(kChooserAirConditioner), QString::fromUtf8(kChooserPurifier),
                                       QString::fromUtf8(kChooserDesktopUnit)});
        chooser->setTag(kKindChooserTag);
        chooser->show();
        return;
    }
    // Without the chooser an air conditioner is added.
    m_deviceKind = kAirConditioner;
    // Next is handled by the block given here, so this tip's tag needs no branch in
    // alertViewDidDismissWithButtonIndex.
    showTipWithBlocks(m_style.firstTipWithBlocksTag, "TipsForBindZacMessage", "NotToAddNow",
                      [](BindingTips* tips) { tips->showTipsForBinding2(); });
}

void BindingTips::showTip(int tag, const char* messageKey, const char* cancelKey)
{
    XUIAlertView::showAlert(text("tishi"), text(messageKey), this, text(cancelKey), {text("NextStepForBind")}, tag);
}

void BindingTips::showTipWithBlocks(int tag, const char* messageKey, const char* cancelKey,
                                    std::function<void(BindingTips*)> next)
{
    auto* tip = new BlockAlertView(text("tishi"), text(messageKey), text(cancelKey), {text("NextStepForBind")});
    // A tag of 0 stands for none and leaves the alert's own tag as it is.
    if (tag != 0)
        tip->setTag(tag);
    // The completion holds this object weakly, as the alert may outlive it, and keeps its own
    // copies of the cancel title and of next.
    tip->showWithCompletion([tips = QPointer(this), cancel = text(cancelKey), next = std::move(next)](
                                BlockAlertView* alert, int buttonIndex) {
        // The way out is known by its title, not its index, so the cancel and Next texts must
        // differ in each language.
        if (alert->buttonTitleAtIndex(buttonIndex) == cancel) {
            if (tips)
                tips->putOff();
            return;
        }
        // The pointer is tested again inside the queued block, because this object may be
        // destroyed between queueing and running.
        MainQueue::async([tips, next] {
            if (tips)
                next(tips);
        });
    });
}

void BindingTips::showTipsForBindingStep1ForZAC()
{
    showTip(kAirConditionerStep1Tag, "TipsForBindZacMessage", "NotToAddNow");
}

void BindingTips::showTipsForBinding2()
{
    if (m_style.secondTipWithBlocks)
        showTipWithBlocks(0, "TipsForBindZacMessageFor2", "cancel", [](BindingTips* tips) { tips->openNetworkList(); });
    else
        showTip(m_style.lastStepTag, "TipsForBindZacMessageFor2", "cancel");
}

void BindingTips::showTipsForBindingStep1ForPur()
{
    showTip(kPurifierStep1Tag, "TipsForBindPurMessageStep1", "NotToAddNow");
}

void BindingTips::showTipsForBindingStep2ForPur()
{
    showTip(m_style.lastStepTag, "TipsForBindPurMessageStep2", "cancel");
}

void BindingTips::showTipsForDesktopACBindingStep(int step)
{
    // A step other than 1 or 2 shows nothing.
    if (step == 1)
        showTip(kDesktopStep1Tag, "TipsForBindDeskTopACMessageStep1", "NotToAddNow");
    else if (step == 2)
        showTip(m_style.lastStepTag, "TipsForBindDeskTopACMessageStep2", "cancel");
}

void BindingTips::putOff()
{
    // The callback is optional; without it the tips simply end.
    if (m_putOff)
        m_putOff();
}

void BindingTips::openNetworkList()
{
    if (m_openNetworkList)
        m_openNetworkList(m_deviceKind);
}

// Picks the next step from the dismissed alert's tag and button. For a purifier, chooser button 2
// sets kind 1 and shows tag 3002; Next there shows the second tip with the style's lastStepTag;
// Next on that one opens the network list with kind 1.
void BindingTips::alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex)
{
    // The one-alert slot is freed before the next tip shows, or that tip would be dropped.
    XUIAlertView::releaseSlotOf(alert, buttonIndex);
    const int tag = alert->tag();
    if (tag == kKindChooserTag) {
        if (buttonIndex == 1) {
            m_deviceKind = kAirConditioner;
            showTipsForBindingStep1ForZAC();
        } else if (buttonIndex == 2) {
            m_deviceKind = kPurifier;
            showTipsForBindingStep1ForPur();
        } else if (buttonIndex == 3) {
            m_deviceKind = kDesktopUnit;
            showTipsForDesktopACBindingStep(1);
        } else {
            putOff();
        }
        // The chooser must not reach the check below, which would take its buttons 2 and 3 for a
        // way out.
        return;
    }
    // Every cancel button ends the tips.
    if (buttonIndex != kNextButton) {
        putOff();
        return;
    }
    // Tested first, so a style's lastStepTag must differ from the first-step tags, or a first
    // tip's Next would open the network list at once.
    if (tag == m_style.lastStepTag)
        openNetworkList();
    else if (tag == kAirConditionerStep1Tag)
        showTipsForBinding2();
    else if (tag == kPurifierStep1Tag)
        showTipsForBindingStep2ForPur();
    else if (tag == kDesktopStep1Tag)
        showTipsForDesktopACBindingStep(2);
}
