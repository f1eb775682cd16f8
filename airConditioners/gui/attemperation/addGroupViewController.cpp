/*
 * Lays out the add-group page (a background, one button and a caption of up to two lines) and
 * decides what a tap on the button does. The tap goes to addGroup, which refuses with an alert
 * when the only unit is already in a group of its own, and otherwise passes on to
 * showAddgroupWindow, which hands the request to the delegate. The delegate is a plain pointer
 * that may be null; the tap then opens nothing.
 */
#include "addGroupViewController.h"

#include "ControlUi.h"
#include "addGroupViewCtrlDelegate.h"

#include "kit/Button.h"
#include "kit/Fonts.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "shell/XUIAlertView.h"

#include "basic/Aircon.h"
#include "basic/AirconMng.h"
#include "util/AppState.h"
#include "util/Log.h"
#include "util/StringAdditions.h"

namespace {
constexpr double kButtonSize = 120;
constexpr double kCaptionHeight = 40;
}  // namespace

addGroupViewController::addGroupViewController(QObject* parent) : ViewController(parent)
{
    setObjectName("addGroupViewController");
}

void addGroupViewController::viewDidLoad()
{
    View* root = view();
    root->setObjectName("addGroupView");
    const double height = ControlUi::pageHeight();
    root->setFrame(QRectF(0, 0, ControlUi::kPageWidth, height));
    root->setBackgroundColor(Qt::transparent);
    m_addBgImageView = new ImageView(root);
    m_addBgImageView->setHoldsImageOnlyWhileShown(true);
    m_addBgImageView->setObjectName("addBgImageView");
    m_addBgImageView->setFrame(QRectF(0, 0, ControlUi::kPageWidth, height));
    // The button sits one caption height above the page's middle: on a page 400 high its top is
    // (400 - 120) / 2 - 40 = 100, and the caption starts at 100 + 120 + 10 = 230.
    m_addGroupBtn = new Button(QRectF((ControlUi::kPageWidth - kButtonSize) / 2, (height - kButtonSize) / 2 - kCaptionHeight,
                                      kButtonSize, kButtonSize), root);
    m_addGroupBtn->setObjectName("addGroupBtn");
    m_addGroupBtn->setImage(Image::named("add_group_btn"));
    m_addGroupBtn->addTarget(Control::TouchUpInside, [this](Control*) { addGroup(); });
    auto* caption = new Label(QRectF(20, m_addGroupBtn->frame().bottom() + 10, ControlUi::kPageWidth - 40, kCaptionHeight), root);
    caption->setObjectName("addGroupCaption");
    caption->setFont(Fonts::systemFont(15));
    caption->setTextColor(QColor(230, 230, 230));
    caption->setTextAlignment(Qt::AlignHCenter);
    caption->setNumberOfLines(2);
    caption->setText(ControlUi::text("addGroupCaption"));
}

void addGroupViewController::viewWillAppear(bool)
{
    // Set again before each appearance, because the image view holds its picture only while shown.
    m_addBgImageView->setImage(Image::named("add_bgN"));
}

void addGroupViewController::addGroup()
{
    AirconMng* manager = AppState::shared().pAirconMng();
    const auto groups = manager ? manager->airconArr() : std::vector<AirconMng::UnitArray>{};
    size_t units = 0;
    for (const auto& group : groups)
        units += group.size();
    // Exactly one group with exactly one unit, so both front() calls below have an element.
    // Without a manager the count is 0 and the test is skipped.
    if (units == 1 && groups.size() == 1) {
        const auto name = groups.front().front()->GroupName();
        // The default group holds its name in the data form, whatever the interface language.
        if (StringAdditions::changeLabelIntoDataGroupName(name.value_or("")) != Aircon::kDefaultGroupName) {
            XUIAlertView::showAlert(QString(), ControlUi::text("OneAirconCantAddGroupMessage"), this, ControlUi::text("sure"));
            return;
        }
    }
    showAddgroupWindow();
}

void addGroupViewController::showAddgroupWindow()
{
    Log::info("进入空调组");
    if (m_delegate)
        m_delegate->addNewGroupView();
}

void addGroupViewController::alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex)
{
    XUIAlertView::releaseSlotOf(alert, buttonIndex);
}
