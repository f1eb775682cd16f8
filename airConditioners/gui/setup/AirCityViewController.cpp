/*
 * Lists the places below the last node of the path it was given and follows a tap downwards. Each
 * place is a section with a single row, so the section number is the index into m_nodes. A place
 * with further levels opens another instance of this same class with a longer path, and the unit
 * and overlay are passed along. At an end node the change runs on a worker; the unit's own fields
 * are updated only after it succeeds, and then the pickers are left.
 */
#include "AirCityViewController.h"

#include "PickerCells.h"
#include "SetupUi.h"
#include "provinceViewController.h"

#include "kit/Image.h"
#include "kit/ImageView.h"
#include "kit/NavigationController.h"
#include "kit/TableViewCell.h"
#include "kit/View.h"
#include "shell/WaitOverlay.h"
#include "shell/WorkerHandOff.h"

#include "basic/Aircon.h"
#include "storage/CityTable.h"

#include <QPointer>

AirCityViewController::AirCityViewController(WaitOverlay* overlay, std::shared_ptr<Aircon> aircon,
                                             std::vector<LocationNode> locationNodes, QObject* parent)
    : ViewController(parent), m_overlay(overlay), m_aircon(std::move(aircon)), m_locationNodes(std::move(locationNodes))
{
    setObjectName("AirCityViewController");
}

void AirCityViewController::viewDidLoad()
{
    // Only the last node decides what is listed; the earlier ones are just carried on. An empty
    // path gives a table without sections.
    if (!m_locationNodes.empty())
        m_nodes = CityTable::nodesWithParentId(m_locationNodes.back().nodeId());
    View* root = view();
    m_tableView = new TableView(root->bounds(), TableView::Style::Grouped, root);
    m_tableView->setObjectName("airCityTable");
    m_tableView->setSeparatorStyle(TableView::SeparatorStyle::None);
    m_tableView->setBackgroundView(new ImageView(Image::named("main_2_bg")));
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    m_tableView->reloadData();
}

void AirCityViewController::viewWillAppear(bool)
{
    SetupUi::setTitle(this, SetupUi::text("SelectCity"));
    SetupUi::setBackButton(this, "Back_Btn_Nav", [this] { backview(); });
}

void AirCityViewController::backview()
{
    if (NavigationController* navigation = navigationController())
        navigation->popViewController(true);
}

TableViewCell* AirCityViewController::cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    TableViewCell* cell = PickerCells::placeCell(tableView, m_nodes[indexPath.section]);
    const int count = int(m_nodes.size());
    if (count == 1) {
        SetupUi::setRowBackground(cell, "btn_lower_nor.png", "btn_lower_sel.png");
    } else {
        const QString picture = SetupUi::positionPicture(indexPath.section, count);
        SetupUi::setRowBackground(cell, picture + "_nor.png", picture == "cell_mid" ? picture + "_sel.png" : picture + "_sel");
    }
    return cell;
}

void AirCityViewController::didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    startModifyCity(tableView, indexPath);
}

void AirCityViewController::startModifyCity(TableView* tableView, const IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (indexPath.section < 0 || indexPath.section >= int(m_nodes.size()))
        return;
    const LocationNode node = m_nodes[indexPath.section];
    NavigationController* navigation = navigationController();
    if (!CityTable::isEndNode(node.nodeId())) {
        // The path is copied, so this screen's own list stays right after coming back. From A, B a
        // tap on C hands on A, B, C, and the next screen lists the children of C.
        std::vector<LocationNode> path = m_locationNodes;
        path.push_back(node);
        if (navigation)
            navigation->pushViewController(new AirCityViewController(m_overlay, m_aircon, std::move(path)), true);
        return;
    }
    if (!m_aircon)
        return;
    QWidget* covered = navigation ? static_cast<QWidget*>(navigation->view()) : view();
    if (m_overlay)
        m_overlay->showIndicator(covered, SetupUi::text("waitingResponse"), false);
    auto changed = std::make_shared<bool>(false);
    // The navigation controller or the overlay may be destroyed while the worker runs; these
    // pointers then turn null instead of dangling.
    QPointer<NavigationController> guard(navigation);
    QPointer<WaitOverlay> overlay(m_overlay);
    // The worker holds its own share of the unit, which keeps it alive during the call.
    WorkerHandOff::run(
        this, [unit = m_aircon, changed, id = node.nodeId()] { *changed = unit->changeLocationOfAircon(std::string(), id); },
        [this, changed, guard, overlay, covered, id = node.nodeId()] {
            if (overlay)
                overlay->hideIndicator(covered);
            if (!*changed)
                return;
            // Mirrors the arguments of the call above: an empty province and the tapped node's id
            // as the city. After a failure the unit keeps its old place and the list stays open.
            m_aircon->setProvinceID(std::string());
            m_aircon->setCityID(id);
            provinceViewController::popBelowPickers(guard);
        });
}
