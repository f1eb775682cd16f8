/*
 * Lists the places under the last node of the path it was given and lets the user go down a level
 * or choose one. Tapping a place with children pushes another controller of this class, whose path
 * is one node longer; tapping an end place ticks it and brings up the OK button. OK posts the
 * choice through the notification center and then leaves the pickers, in cloud mode only after a
 * worker has tried to change the selected unit's location. The tick, the button and OK all depend
 * on m_selectRow, where -1 means that nothing is chosen.
 */
#include "cityViewController.h"

#include "PickerCells.h"
#include "SetupUi.h"
#include "provinceViewController.h"

#include "kit/Image.h"
#include "kit/ImageView.h"
#include "kit/NavigationController.h"
#include "kit/NavigationItem.h"
#include "kit/TableViewCell.h"
#include "kit/View.h"
#include "shell/WaitOverlay.h"
#include "shell/WorkerHandOff.h"

#include "basic/Aircon.h"
#include "basic/AirconMng.h"
#include "storage/CityTable.h"
#include "util/AppState.h"
#include "util/NotificationCenter.h"

#include <QPointer>

namespace {
const QSizeF kCheckSize(14, 13.5);
}  // namespace

cityViewController::cityViewController(WaitOverlay* overlay, QString controlType, std::vector<LocationNode> locationNodes,
                                       QObject* parent)
    : ViewController(parent), m_overlay(overlay), m_controlType(std::move(controlType)),
      m_locationNodes(std::move(locationNodes))
{
    setObjectName("cityViewController");
}

void cityViewController::viewDidLoad()
{
    SetupUi::setTitle(this, SetupUi::text("SelectCity"));
    SetupUi::setBackButton(this, "Back_Btn_Nav", [this] { backview(); });
    m_selectRow = -1;
    // With an empty path there is no parent to ask for, so the list stays empty and back() is not
    // called on an empty vector.
    if (!m_locationNodes.empty())
        m_nodes = CityTable::nodesWithParentId(m_locationNodes.back().nodeId());
    View* root = view();
    m_tableView = new TableView(root->bounds(), TableView::Style::Plain, root);
    m_tableView->setObjectName("cityTable");
    m_tableView->setSeparatorStyle(TableView::SeparatorStyle::SingleLine);
    m_tableView->setBackgroundView(new ImageView(Image::named("main_2_bg")));
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    m_tableView->reloadData();
}

void cityViewController::backview()
{
    if (NavigationController* navigation = navigationController())
        navigation->popViewController(true);
}

TableViewCell* cityViewController::cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    TableViewCell* cell = PickerCells::placeCell(tableView, m_nodes[indexPath.row]);
    const int count = int(m_nodes.size());
    // A list of one row has its own picture; otherwise the picture depends on the position, so the
    // first of three rows asks for (0, 3).
    const QString picture = count == 1 ? QString("btn_lower") : SetupUi::positionPicture(indexPath.row, count);
    SetupUi::setRowBackground(cell, picture + "_nor.png", picture + "_sel.png");
    auto* check = new ImageView(Image::named("duiGou.png"));
    check->setObjectName("checkMark");
    View::setFrameOf(check, QRectF(QPointF(0, 0), kCheckSize));
    // Each row gets a check mark, hidden unless the row is the chosen one, so a change of
    // m_selectRow shows only after reloadData().
    check->setHidden(indexPath.row != m_selectRow);
    cell->setAccessoryView(check);
    return cell;
}

void cityViewController::didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (indexPath.row < 0 || indexPath.row >= int(m_nodes.size()))
        return;
    const LocationNode node = m_nodes[indexPath.row];
    if (CityTable::isEndNode(node.nodeId())) {
        m_selectRow = indexPath.row;
        tableView->reloadData();
        showOKButton(true);
        return;
    }
    // Going deeper drops a choice made on this level: with row 2 ticked, a tap on a parent place
    // sets m_selectRow to -1, and the reload and the button's removal leave nothing to confirm on
    // return.
    m_selectRow = -1;
    tableView->reloadData();
    showOKButton(false);
    // The path is copied so that this level keeps its own; from {A}, a tap on B hands {A, B} to
    // the next level, which lists the children of B.
    std::vector<LocationNode> path = m_locationNodes;
    path.push_back(node);
    if (NavigationController* navigation = navigationController())
        navigation->pushViewController(new cityViewController(m_overlay, m_controlType, std::move(path)), true);
}

void cityViewController::showOKButton(bool show)
{
    if (show)
        SetupUi::setRectButton(this, false, "OK_Btn_Nav", [this] { OK(); });
    else
        navigationItem()->setRightBarButtonItem(nullptr);
}

void cityViewController::OK()
{
    if (m_selectRow < 0 || m_selectRow >= int(m_nodes.size()))
        return;
    const LocationNode node = m_nodes[m_selectRow];
    // Posted before the mode is looked at, so observers hear of the choice in cloud mode too, even
    // if the cloud change then fails.
    NotificationCenter::defaultCenter().post(provinceViewController::kCityInfo, nullptr,
                                             {{provinceViewController::kCityIdKey, node.nodeId()},
                                              {provinceViewController::kCityNameKey, node.localizedTitle()}});
    if (m_controlType == provinceViewController::kCloudType) {
        changeCloudPlace(node);
        return;
    }
    provinceViewController::popBelowPickers(navigationController());
}

// The focused unit's place on the cloud: a blocking web call, so on a worker behind the
// overlay; the return follows on the main thread.
void cityViewController::changeCloudPlace(const LocationNode& node)
{
    AirconMng* manager = AppState::shared().pAirconMng();
    std::shared_ptr<Aircon> unit = manager ? manager->getSelectedDevice() : nullptr;
    NavigationController* navigation = navigationController();
    if (!unit) {
        provinceViewController::popBelowPickers(navigation);
        return;
    }
    // The same widget must go to showIndicator and hideIndicator, so it is picked once here and
    // captured below.
    QWidget* covered = navigation ? static_cast<QWidget*>(navigation->view()) : view();
    if (m_overlay)
        m_overlay->showIndicator(covered, SetupUi::text("waitingResponse"), false);
    // The worker writes the result and the completion reads it after this function has returned,
    // so both share ownership of the flag. The captured unit likewise stays alive for the whole
    // call.
    auto changed = std::make_shared<bool>(false);
    // Turns null if the navigation controller is destroyed during the call; the completion then
    // only hides the overlay.
    QPointer<NavigationController> guard(navigation);
    WorkerHandOff::run(
        this, [unit, changed, id = node.nodeId()] { *changed = unit->changeLocationOfAircon(std::string(), id); },
        [this, changed, guard, covered] {
            if (m_overlay)
                m_overlay->hideIndicator(covered);
            if (!guard)
                return;
            const auto& stack = guard->viewControllers();
            // Success goes back to the screen just above the root, failure only to the one below
            // the pickers: with {root, A, B, province, city} that is A on success and B on
            // failure.
            if (*changed && stack.size() > 1)
                guard->popToViewController(stack[1], true);
            else
                provinceViewController::popBelowPickers(guard);
        });
}
