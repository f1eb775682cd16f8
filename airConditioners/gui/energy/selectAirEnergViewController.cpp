/*
 * Fills a table with the units that can be chosen and holds the user's choice until the back
 * button posts it. Units, MACs and choice marks sit in three parallel vectors whose shared index
 * is also the table row; getGroupDevice rebuilds them together, and the table callbacks read them.
 * The initial MACs are consulted only during that rebuild, so setInitSelectMac has to come before
 * the view loads. A tap flips one mark and reloads the table, and backBtnCLick turns the marks
 * back into MACs.
 */
#include "selectAirEnergViewController.h"

#include "EnergyStrings.h"

#include "account/AccountUi.h"
#include "shell/WaitOverlay.h"

#include "kit/Button.h"
#include "kit/Fonts.h"
#include "kit/Image.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/NavigationItem.h"
#include "kit/TableViewCell.h"

#include "basic/Aircon.h"
#include "basic/AirconMng.h"
#include "util/AppState.h"
#include "util/NotificationCenter.h"

#include <algorithm>

namespace {

// Serves both as the stored name to recognise and as the key handed to energyText for the
// translation.
constexpr const char* kDefaultGroupName = "My Home";
constexpr const char* kDefaultGroupNameChinese = "我的家";

}  // namespace

selectAirEnergViewController::selectAirEnergViewController(WaitOverlay* appOverlay, QObject* parent)
    : ViewController(parent), m_appOverlay(appOverlay)
{
    setObjectName("selectAirEnergViewController");
}

// The match is exact and case-sensitive, so an empty kind, which cellForRowAtIndexPath passes for
// a unit without one, ends at the last picture like any unlisted kind.
QString selectAirEnergViewController::iconOfKind(const std::string& kind)
{
    if (kind == "9")
        return "icon_aircon_cassette";
    if (kind == "A")
        return "icon_aircon_duct";
    if (kind == "B")
        return "icon_aircon_convertible";
    if (kind == "C")
        return "icon_aircon_console";
    if (kind == "1")
        return "icon_condition_verty.png";
    return "icon_condition_hang.png";
}

void selectAirEnergViewController::viewDidLoad()
{
    View* root = view();
    // The page is dark from edge to edge, beside and above the list as in it.
    auto* background = new ImageView(Image::named("main_2_bg.png"), root);
    background->setObjectName("pageBackground");
    background->setFrame(root->bounds());
    background->setAutoresizingMask(View::FlexibleWidth | View::FlexibleHeight);
    m_table = AccountUi::makeListTable(root, QRectF(10, 10, 300, root->bounds().height() - 10), TableView::Style::Plain,
                                       "unitChoiceTable", this, this);
    Button* back = AccountUi::makeBackButton([this] { backBtnCLick(); });
    navigationItem()->setLeftBarButtonItems({BarButtonItem::fixedSpace(-10), BarButtonItem::withCustomView(back)});
    // The lists have to be filled before the reload, because the row count and every cell are read
    // from them.
    getGroupDevice();
    m_table->reloadData();
}

void selectAirEnergViewController::viewWillAppear(bool)
{
    setTitle(energyText("chooseAcName"));
    // The QPointer turns null once the overlay is destroyed; the page's own title is set either
    // way.
    if (m_appOverlay)
        m_appOverlay->setNavtionTitle(energyText("chooseAcName"));
}

// Starts again from m_initSelectMac, so a repeated call drops the taps made since the last one.
// Without a manager the three lists stay empty and the table has no rows.
void selectAirEnergViewController::getGroupDevice()
{
    m_deviceAy.clear();
    m_macAy.clear();
    m_chosen.clear();
    AirconMng* manager = AppState::shared().pAirconMng();
    if (!manager)
        return;
    for (const auto& group : manager->airconArr())
        for (const auto& unit : group) {
            // Skipping happens before any of the three push_backs, which keeps the lists equal in
            // length and aligned.
            if (unit->isAirPurifier() || unit->isDesktopAC())
                continue;
            const std::string mac = unit->WiFiMac();
            m_deviceAy.push_back(unit);
            m_macAy.push_back(mac);
            // The initial choice is matched by MAC, not by position, so the order of the given
            // MACs is irrelevant and one that belongs to no listed unit has no effect.
            const bool chosen = std::find(m_initSelectMac.begin(), m_initSelectMac.end(), mac) != m_initSelectMac.end();
            m_chosen.push_back(chosen);
        }
}

int selectAirEnergViewController::numberOfRowsInSection(TableView*, int)
{
    return int(m_deviceAy.size());
}

// Builds a fresh cell on each call, so no tick or picture from an earlier state has to be cleared.
// The row must be a valid index into m_deviceAy and m_chosen, as it is not checked here.
TableViewCell* selectAirEnergViewController::cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    const int row = indexPath.row;
    const int count = int(m_deviceAy.size());
    auto* cell = new TableViewCell(TableViewCell::Style::Subtitle, "Cell");
    cell->setObjectName(QString("unitRow%1").arg(row));
    tableView->setBackgroundView(new ImageView(Image::named("main_2_bg.png")));
    cell->setBackgroundColor(Qt::transparent);
    cell->textLabel()->setTextColor(Qt::white);
    const char* normal = "cell_mid_nor.png";
    const char* selected = "cell_mid_sel.png";
    // The pictures depend on the position in the list: of three rows, row 0 gets the "up" pair,
    // row 1 the "mid" pair and row 2 the "down" pair. A single row is first and last at once, so
    // this case has to be tested before the other two.
    if (count == 1) {
        normal = "btn_lower_nor.png";
        selected = "btn_lower_sel.png";
    } else if (row == 0) {
        normal = "cell_up_nor.png";
        selected = "cell_up_sel.png";
    } else if (row == count - 1) {
        normal = "cell_down_nor.png";
        selected = "cell_down_sel.png";
    }
    AccountUi::setRowPictures(cell, normal, selected);

    const auto& unit = m_deviceAy[std::size_t(row)];
    auto* icon = new ImageView(Image::named(iconOfKind(unit->Kind().value_or(""))), cell->contentView());
    icon->setObjectName("unitIcon");
    icon->setFrame(QRectF(11.5, 6.5, 32, 32));
    // The default group reads in the interface language, also on the unit itself from now on.
    const std::string groupName = unit->GroupName().value_or("");
    // This has to happen before the label is composed below, which reads the group name from the
    // unit again and so shows the translated one.
    if (groupName == kDefaultGroupName || groupName == kDefaultGroupNameChinese)
        unit->setGroupName(energyText(kDefaultGroupName).toStdString());
    auto* label = new Label(QRectF(48, 0, 215, 44), cell->contentView());
    label->setObjectName("unitName");
    label->setBackgroundColor(Qt::transparent);
    label->setTextColor(Qt::white);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setText(QString("%1(%2)").arg(QString::fromStdString(unit->nickname()),
                                         QString::fromStdString(unit->GroupName().value_or(""))));
    // The tick is added only for a marked row; the reload after a tap is what makes it appear or
    // vanish.
    if (m_chosen[std::size_t(row)]) {
        auto* tick = new ImageView(Image::named("duiGou.png"), cell->contentView());
        tick->setObjectName("unitTick");
        tick->setFrame(QRectF(270, 16, 14, 13.5));
    }
    return cell;
}

void selectAirEnergViewController::didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath);
    // An index outside the list is ignored, since the mark below is accessed without a check of
    // its own.
    if (indexPath.row < 0 || indexPath.row >= int(m_chosen.size()))
        return;
    m_chosen[std::size_t(indexPath.row)] = !m_chosen[std::size_t(indexPath.row)];
    tableView->reloadData();
}

std::vector<std::string> selectAirEnergViewController::selectDeviceAy() const
{
    std::vector<std::string> marks;
    for (bool chosen : m_chosen)
        marks.push_back(chosen ? "1" : "0");
    return marks;
}

// Collects the MACs whose mark is set: with MACs a, b, c and marks 1, 0, 1 the list is a, c. Both
// keys carry the same joined text. The notification goes out before the page is popped.
void selectAirEnergViewController::backBtnCLick()
{
    std::vector<std::string> chosen;
    for (std::size_t i = 0; i < m_macAy.size(); ++i)
        if (m_chosen[i])
            chosen.push_back(m_macAy[i]);
    NotificationCenter::defaultCenter().post(kEnergyGroupSelect, this, {{kDevicesKey, joinedTexts(chosen)}, {kMacsKey, joinedTexts(chosen)}});
    AccountUi::pop(this);
}
