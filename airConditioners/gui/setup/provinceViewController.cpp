/*
 * Lists the top-level places and starts the chain of pickers. A tap begins a path with the chosen
 * node and pushes the next level: AirCityViewController with the unit when m_setting is on,
 * otherwise cityViewController with the cloud type. The mode therefore has to be set before the
 * user taps a row. The static popBelowPickers leaves the whole chain in one step, however many
 * levels were opened.
 */
#include "provinceViewController.h"

#include "AirCityViewController.h"
#include "PickerCells.h"
#include "SetupUi.h"
#include "cityViewController.h"

#include "kit/Image.h"
#include "kit/ImageView.h"
#include "kit/NavigationController.h"
#include "kit/TableViewCell.h"
#include "kit/View.h"

#include "basic/Aircon.h"
#include "storage/CityTable.h"

namespace {
const QSizeF kArrowSize(12, 21);
}  // namespace

provinceViewController::provinceViewController(WaitOverlay* overlay, QObject* parent)
    : ViewController(parent), m_overlay(overlay)
{
    setObjectName("provinceViewController");
}

void provinceViewController::viewDidLoad()
{
    SetupUi::setTitle(this, SetupUi::text("SelectCity"));
    SetupUi::setBackButton(this, "Back_Btn_Nav", [this] { backview(); });
    // Loaded before the table gets its data source, since the row count and the cells come
    // straight from this list.
    m_rootNodes = CityTable::nodesForCountry();
    View* root = view();
    m_tableView = new TableView(root->bounds(), TableView::Style::Plain, root);
    m_tableView->setObjectName("provinceTable");
    m_tableView->setSeparatorStyle(TableView::SeparatorStyle::None);
    m_tableView->setBackgroundView(new ImageView(Image::named("main_2_bg")));
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    m_tableView->reloadData();
}

void provinceViewController::backview()
{
    if (NavigationController* navigation = navigationController())
        navigation->popViewController(true);
}

TableViewCell* provinceViewController::cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    TableViewCell* cell = PickerCells::placeCell(tableView, m_rootNodes[indexPath.row]);
    const int count = int(m_rootNodes.size());
    const QString picture = SetupUi::positionPicture(indexPath.row, count);
    SetupUi::setRowBackground(cell, picture + "_nor.png", picture + "_sel");
    // Every row has an arrow and none a tick, because a tap here opens a further level and never
    // makes a final choice.
    auto* arrow = new ImageView(Image::named("arrow_enter.png"));
    View::setFrameOf(arrow, QRectF(QPointF(0, 0), kArrowSize));
    cell->setAccessoryView(arrow);
    return cell;
}

void provinceViewController::didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (indexPath.row < 0 || indexPath.row >= int(m_rootNodes.size()))
        return;
    const LocationNode node = m_rootNodes[indexPath.row];
    ViewController* next;
    if (m_setting)
        next = new AirCityViewController(m_overlay, m_pAircon, {node});
    else
        next = new cityViewController(m_overlay, m_cloudType, {node});
    if (NavigationController* navigation = navigationController())
        navigation->pushViewController(next, true);
}

void provinceViewController::popBelowPickers(NavigationController* navigation)
{
    if (!navigation)
        return;
    const auto& stack = navigation->viewControllers();
    // Starts at 1 because there must be a screen below to return to, and leaves out the top
    // screen, so a province picker on top is not popped. With {root, form, province, city, city}
    // the match is at 2 and the pop goes to 1, the form. Without a match nothing happens.
    for (std::size_t i = 1; i + 1 < stack.size(); ++i)
        if (qobject_cast<provinceViewController*>(stack[i])) {
            // The search ends with the pop, as the stack being walked has changed by then.
            navigation->popToViewController(stack[i - 1], true);
            return;
        }
}
