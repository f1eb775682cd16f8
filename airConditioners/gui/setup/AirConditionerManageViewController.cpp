#include "AirConditionerManageViewController.h"

#include "AirConditionerEditorViewController.h"
#include "SetupUi.h"
#include "UnitPicture.h"

#include "kit/BlockAlertView.h"
#include "kit/Button.h"
#include "kit/Fonts.h"
#include "kit/Image.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/NavigationController.h"
#include "kit/TableViewCell.h"
#include "kit/View.h"
#include "shell/XUIAlertView.h"

#include "basic/Aircon.h"
#include "basic/AirconMng.h"
#include "network/User.h"
#include "storage/Device.h"
#include "util/AppState.h"
#include "util/MainQueue.h"
#include "util/NotificationCenter.h"
#include "util/StringAdditions.h"

#include <QPointer>

namespace {
constexpr const char* kFamilyMemberType = "2";
constexpr const char* kChooserMessage = "请选择您要绑定的设备";
constexpr const char* kChooserAirConditioner = "空调";
constexpr const char* kChooserPurifier = "空气净化器";
constexpr const char* kChooserDesktopUnit = "桌面净化器";
constexpr int kNextButton = 1;
constexpr double kCaptionFontSize = 15.8;
const QColor kCaptionGrey(200, 200, 200);
const QColor kShadowGrey(30, 30, 30);
const QSizeF kArrowSize(26, 26);
const QRectF kTableFrame(10, 40, 300, 0);
}  // namespace

AirConditionerManageViewController::AirConditionerManageViewController(WaitOverlay* overlay,
                                                                       NetworkListMaker networkListMaker,
                                                                       QObject* parent)
    : ViewController(parent), m_overlay(overlay), m_networkListMaker(std::move(networkListMaker))
{
    setObjectName("AirConditionerManageViewController");
}

AirConditionerManageViewController::~AirConditionerManageViewController()
{
    NotificationCenter::defaultCenter().removeObserversOf(this);
}

void AirConditionerManageViewController::viewDidLoad()
{
    // The list is taken once: units bound later show in a list made later.
    if (AirconMng* manager = AppState::shared().pAirconMng())
        for (const AirconMng::UnitArray& group : manager->airconArr())
            m_listOfAirConditionerManage.insert(m_listOfAirConditionerManage.end(), group.begin(), group.end());
    NotificationCenter::defaultCenter().addObserver(kDeleteAirConditionerName, this, [this](const Notification&) {
        deleteAirConditionerName();
    });
    View* root = view();
    m_tableView = new TableView(QRectF(kTableFrame.x(), kTableFrame.y(), kTableFrame.width(), root->bounds().height() - kTableFrame.y()),
                                TableView::Style::Grouped, root);
    m_tableView->setObjectName("airConditionerManageTable");
    m_tableView->setAutoresizingMask(View::FlexibleHeight);
    m_tableView->setBackgroundView(new ImageView(Image::named("main_2_bg.png")));
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
}

void AirConditionerManageViewController::viewWillAppear(bool)
{
    SetupUi::setTitle(this, SetupUi::text("acManage"));
    SetupUi::setBackButton(this, "Back_Btn_Nav", [this] { backview(); });
    SetupUi::setRectButton(this, false, "Add_Btn_Nav", [this] { add(); })->setObjectName("addButton");
    m_tableView->reloadData();
}

void AirConditionerManageViewController::backview()
{
    if (NavigationController* navigation = navigationController())
        navigation->popViewController(true);
}

TableViewCell* AirConditionerManageViewController::cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    TableViewCell* cell = tableView->dequeueReusableCellWithIdentifier("Cell");
    if (!cell)
        cell = new TableViewCell(TableViewCell::Style::Subtitle, "Cell");
    for (QWidget* child : cell->contentView()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child != cell->textLabel() && child != cell->imageView() && child != cell->detailTextLabel())
            child->deleteLater();
    const Aircon& unit = *m_listOfAirConditionerManage[indexPath.section];
    const std::string nickname = unit.nickname();
    Label* caption = cell->textLabel();
    caption->setObjectName("unitName");
    caption->setText(nickname.empty() ? SetupUi::text("norvoInternetAircon") : QString::fromStdString(nickname));
    caption->setFont(Fonts::systemFont(kCaptionFontSize));
    caption->setTextColor(kCaptionGrey);
    caption->setShadowColor(kShadowGrey);
    caption->setShadowOffset(QPointF(0, 2));
    ImageView* picture = cell->imageView();
    picture->setObjectName("unitPicture");
    picture->setImage(Image::named(UnitPicture::of(unit)));
    picture->setProperty("pictureName", UnitPicture::of(unit));
    auto* arrow = new ImageView(Image::named("arrow_detail_enter.png"));
    View::setFrameOf(arrow, QRectF(QPointF(0, 0), kArrowSize));
    cell->setAccessoryView(arrow);
    SetupUi::setRowBackground(cell, "btn_lower_nor.png", "btn_lower_sel");
    return cell;
}

void AirConditionerManageViewController::didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (indexPath.section < 0 || indexPath.section >= int(m_listOfAirConditionerManage.size()))
        return;
    auto* page = new AirConditionerEditorViewController(m_overlay);
    page->setAirConditioner(m_listOfAirConditionerManage[indexPath.section]);
    m_indexRow = indexPath.section;
    if (NavigationController* navigation = navigationController()) {
        page->setParent(navigation);
        navigation->pushViewController(page, true);
    } else {
        page->deleteLater();
    }
}

void AirConditionerManageViewController::deleteAirConditionerName()
{
    if (m_indexRow >= 0 && m_indexRow < int(m_listOfAirConditionerManage.size()))
        m_listOfAirConditionerManage.erase(m_listOfAirConditionerManage.begin() + m_indexRow);
    m_indexRow = -1;
}

void AirConditionerManageViewController::add()
{
    const auto user = User::getLoginUser();
    if (!user || user->userType() == kFamilyMemberType) {
        XUIAlertView::showAlert(QString(), SetupUi::text("prohibit_subusr_oper"), this, SetupUi::text("ok"));
        return;
    }
    AirconMng* manager = AppState::shared().pAirconMng();
    if (manager && manager->rmtDev().size() >= kMaxUnits) {
        XUIAlertView::showAlert(QString(), SetupUi::text("airconOver16CannotAdd"), this, SetupUi::text("sure"));
        return;
    }
    if (StringAdditions::isChineseInterface()) {
        auto* chooser = new AlertView(QString(), QString::fromUtf8(kChooserMessage), this, SetupUi::text("cancel"),
                                      {QString::fromUtf8(kChooserAirConditioner), QString::fromUtf8(kChooserPurifier),
                                       QString::fromUtf8(kChooserDesktopUnit)});
        chooser->setTag(kKindChooserTag);
        chooser->show();
        return;
    }
    auto* tip = new BlockAlertView(SetupUi::text("tishi"), SetupUi::text("TipsForBindZacMessage"),
                                   SetupUi::text("NotToAddNow"), {SetupUi::text("NextStepForBind")});
    tip->showWithCompletion([screen = QPointer(this)](BlockAlertView* alert, int buttonIndex) {
        if (alert->buttonTitleAtIndex(buttonIndex) == SetupUi::text("NotToAddNow"))
            return;
        MainQueue::async([screen] {
            if (screen)
                screen->showTipsForBinding2();
        });
    });
}

void AirConditionerManageViewController::showTip(int tag, const char* messageKey, const char* cancelKey)
{
    XUIAlertView::showAlert(SetupUi::text("tishi"), SetupUi::text(messageKey), this, SetupUi::text(cancelKey),
                            {SetupUi::text("NextStepForBind")}, tag);
}

void AirConditionerManageViewController::showTipsForBindingStep1ForZAC()
{
    showTip(kAirConditionerStep1Tag, "TipsForBindZacMessage", "NotToAddNow");
}

void AirConditionerManageViewController::showTipsForBindingStep1ForPur()
{
    showTip(kPurifierStep1Tag, "TipsForBindPurMessageStep1", "NotToAddNow");
}

void AirConditionerManageViewController::showTipsForBindingStep2ForPur()
{
    showTip(kLastStepTag, "TipsForBindPurMessageStep2", "cancel");
}

void AirConditionerManageViewController::showTipsForDesktopACBindingStep(int step)
{
    if (step == 1)
        showTip(kDesktopStep1Tag, "TipsForBindDeskTopACMessageStep1", "NotToAddNow");
    else if (step == 2)
        showTip(kLastStepTag, "TipsForBindDeskTopACMessageStep2", "cancel");
}

void AirConditionerManageViewController::showTipsForBinding2()
{
    auto* tip = new BlockAlertView(SetupUi::text("tishi"), SetupUi::text("TipsForBindZacMessageFor2"),
                                   SetupUi::text("cancel"), {SetupUi::text("NextStepForBind")});
    tip->showWithCompletion([screen = QPointer(this)](BlockAlertView* alert, int buttonIndex) {
        if (alert->buttonTitleAtIndex(buttonIndex) == SetupUi::text("cancel"))
            return;
        MainQueue::async([screen] {
            if (screen)
                screen->openNetworkList();
        });
    });
}

void AirConditionerManageViewController::openNetworkList()
{
    NavigationController* navigation = navigationController();
    ViewController* list = m_networkListMaker ? m_networkListMaker(m_addingType) : nullptr;
    if (!list)
        return;
    if (!navigation) {
        list->deleteLater();
        return;
    }
    list->setParent(navigation);
    navigation->pushViewController(list, true);
}

void AirConditionerManageViewController::alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex)
{
    XUIAlertView::releaseSlotOf(alert, buttonIndex);
    switch (alert->tag()) {
    case kLastStepTag:
        if (buttonIndex == kNextButton)
            openNetworkList();
        break;
    case kKindChooserTag:
        if (buttonIndex == 1) {
            m_addingType = 0;
            showTipsForBindingStep1ForZAC();
        } else if (buttonIndex == 2) {
            m_addingType = 1;
            showTipsForBindingStep1ForPur();
        } else if (buttonIndex == 3) {
            m_addingType = 2;
            showTipsForDesktopACBindingStep(1);
        }
        break;
    case kAirConditionerStep1Tag:
        if (buttonIndex == kNextButton)
            showTipsForBinding2();
        break;
    case kPurifierStep1Tag:
        if (buttonIndex == kNextButton)
            showTipsForBindingStep2ForPur();
        break;
    case kDesktopStep1Tag:
        if (buttonIndex == kNextButton)
            showTipsForDesktopACBindingStep(2);
        break;
    default:
        break;
    }
}
