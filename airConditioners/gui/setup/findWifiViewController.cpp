/*
 * Runs a network search through an ADHocCtrler and shows the result as a list. Every appearance
 * empties the list, registers for the two answer notifications and starts a search: a progress
 * alert goes up, a delay passes, a new controller sends the query, and its answer reaches
 * FinishLoadData on the main queue. An empty answer on a visible screen leads to an alert that can
 * start the search again. A tapped row opens the password screen, which receives the controller of
 * this search.
 */
#include "findWifiViewController.h"

#include "ADHocCtrler.h"
#include "SetupTimings.h"
#include "SetupUi.h"
#include "WiFiPassViewController.h"
#include "WifiSettingsOpener.h"

#include "kit/BlockAlertView.h"
#include "kit/Fonts.h"
#include "kit/Image.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/NavigationController.h"
#include "kit/TableViewCell.h"
#include "kit/View.h"
#include "shell/BQAlertView.h"
#include "shell/BQProcessingView.h"
#include "shell/CustomTableViewCell.h"
#include "shell/WaitOverlay.h"
#include "shell/XUIAlertView.h"

#include "basic/AirconMng.h"
#include "util/AppState.h"
#include "util/Log.h"
#include "util/MainQueue.h"
#include "util/NotificationCenter.h"
#include "util/StringAdditions.h"

#include <QFontMetricsF>

namespace {
constexpr double kHeaderX = 10;
constexpr double kHeaderWidth = 280;
constexpr double kHeaderMaxHeight = 2000;
constexpr double kHeaderFontSize = 17;
const QRectF kProcessingFrame(20, 0, 100, 25);
const QColor kGrey(200, 200, 200);
// The disclosure arrow at the row's right end.
const QRectF kArrow(0, 0, 12, 21);
}  // namespace

findWifiViewController::findWifiViewController(WaitOverlay* overlay, QObject* parent)
    : ViewController(parent), m_overlay(overlay)
{
    setObjectName("findWifiViewController");
}

// The observers are registered under this object and must not outlive it. The searching alert is
// shown apart from this screen's view, so it is dismissed here too, with -1 standing for no
// button.
findWifiViewController::~findWifiViewController()
{
    stopObserving();
    if (m_targetAlertView)
        m_targetAlertView->dismissWithClickedButtonIndex(-1, false);
}

void findWifiViewController::viewDidLoad()
{
    if (NavigationController* navigation = navigationController())
        navigation->setNavigationBarHidden(false);
    SetupUi::setBackButton(this, "Back_Btn_Nav", [this] { backview(); });
    View* root = view();
    SetupUi::fillPageBackground(root);
    m_tableView = new TableView(root->bounds(), TableView::Style::Grouped, root);
    m_tableView->setObjectName("wifiTable");
    // The header's height is measured once, from the text wrapped at 280 with 8 added, so a text
    // 60 high gives 68. The text depends on m_kind, so setChooseForZacOrPur has to come before the
    // view loads or the height belongs to the other text.
    const QFontMetricsF metrics(Fonts::systemFont(kHeaderFontSize));
    const QRectF needed = metrics.boundingRect(QRectF(0, 0, kHeaderWidth, kHeaderMaxHeight), Qt::TextWordWrap,
                                               headerText());
    m_headerSize = QSizeF(kHeaderWidth, needed.height() + 8);
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    SetupUi::setTitle(this, SetupUi::text("selectWifi"));
}

// A purifier is named as such; the other kinds are air conditioners.
QString findWifiViewController::headerText() const
{
    return SetupUi::text(m_kind == 1 ? "pleaseSelectNetWorkPurifier" : "pleaseSelectNetWorkNorvo");
}

QWidget* findWifiViewController::viewForHeaderInSection(TableView*, int section)
{
    if (section != 0)
        return nullptr;
    // The view is wider than the label by the left margin: 10 + 280 = 290.
    auto* header = new View(QRectF(QPointF(0, 0), QSizeF(kHeaderX + m_headerSize.width(), m_headerSize.height())));
    auto* label = new Label(QRectF(QPointF(kHeaderX, 0), m_headerSize), header);
    label->setObjectName("networkHeader");
    label->setNumberOfLines(5);
    label->setTextColor(kGrey);
    label->setText(headerText());
    return header;
}

double findWifiViewController::heightForHeaderInSection(TableView*, int section)
{
    return section == 0 ? m_headerSize.height() : 0;
}

void findWifiViewController::viewWillAppear(bool)
{
    // The same screen appears again when the password screen above it is popped, so the flag has
    // to be cleared each time.
    m_viewPoped = false;
    if (AirconMng* manager = AppState::shared().pAirconMng())
        manager->PauseMonitor(true);
    m_apArray.clear();
    m_tableView->reloadData();
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Clears earlier registrations first; a second appearance without a disappearance between
    // would otherwise handle each answer twice.
    stopObserving();
    QPointer<findWifiViewController> self(this);
    for (const char* name : {ADHocCtrler::kGetAPSOK, ADHocCtrler::kGetAPSNG}) {
        // Fixed at registration from the name, so one handler body serves both the good and the
        // bad answer.
        const bool found = std::string(name) == ADHocCtrler::kGetAPSOK;
        // Posted on the query's thread; only the answers of this screen's own search count.
        center.addObserver(name, this, [self, found](const Notification& n) {
            // The pointer is only compared, never dereferenced, so the sender need not exist any
            // more when the block runs. The comparison waits for the main queue because m_ADH is
            // replaced there, and an answer that does not match the current controller is dropped.
            const void* sender = n.object;
            MainQueue::async([self, found, sender] {
                if (self && self->m_ADH && self->m_ADH->identity() == sender)
                    self->FinishLoadData(found);
            });
        });
    }
    searchADWiFiInfoThread();
}

void findWifiViewController::viewDidDisappear(bool)
{
    // Also set when another screen covers this one, not only on a pop; it keeps the not-found
    // alert from appearing over that screen.
    m_viewPoped = true;
    stopObserving();
}

void findWifiViewController::stopObserving()
{
    NotificationCenter::defaultCenter().removeObserversOf(this);
}

void findWifiViewController::searchADWiFiInfoThread()
{
    // An alert still fading out from the last search goes with its progress view: a search
    // begun meanwhile gets its own.
    if (!m_targetAlertView || m_targetAlertView->isDismissing()) {
        m_targetAlertView = new BQAlertView(SetupUi::text("tishi"), SetupUi::text("searchForNetwork"), nullptr,
                                            SetupUi::text("cancel"));
        m_targetAlertView->setObjectName("searchingAlert");
        m_targetAlertView->setTag(kSearchingAlertTag);
        m_targetAlertView->setStyle(0);
        m_targetAlertView->setButtonLayout(0);
        m_targetAlertView->setUsesMessageTextView(false);
        m_processingView = new BQProcessingView(kProcessingFrame);
        m_targetAlertView->setCustomSubview(m_processingView);
    }
    if (!m_targetAlertView->visible())
        m_targetAlertView->show();
    // The bar moves in thirds: one when the search is announced, two once the query has been sent,
    // full when the answer arrives.
    m_processingView->setProgress(1 / 3.0);
    QPointer<findWifiViewController> self(this);
    // The screen may be destroyed during the delay, so the block holds a guarded pointer and does
    // nothing if it is gone.
    MainQueue::after(SetupTimings::searchDelay(), [self] {
        if (self)
            self->searchADWiFiInfo();
    });
}

void findWifiViewController::searchADWiFiInfo()
{
    Log::info("searchADWiFiInfo");
    // The new controller must be in m_ADH before getAPInfo() runs, because the observers accept an
    // answer only from the controller stored there. The device type is likewise set before the
    // query.
    m_ADH = std::make_shared<ADHocCtrler>();
    m_ADH->setDevType(m_kind == 2 ? ADHocCtrler::kDesktopUnit : m_kind == 1 ? ADHocCtrler::kAirPurifier : ADHocCtrler::kAirConditioner);
    m_ADH->getAPInfo();
    if (m_processingView)
        m_processingView->setProgress(2 / 3.0);
}

void findWifiViewController::FinishLoadData(bool found)
{
    if (m_processingView)
        m_processingView->setProgress(1);
    if (m_overlay)
        m_overlay->hideIndicator(view());
    // A failed search and a successful one without networks both give an empty list, and so both
    // end in the not-found alert.
    m_apArray = found && m_ADH ? m_ADH->aps() : std::vector<APInfo>{};
    if (!m_apArray.empty()) {
        m_tableView->reloadData();
    } else if (!m_viewPoped) {
        // When the screen is covered, neither the reload nor the alert happens; viewWillAppear
        // reloads the table and searches again on return.
        m_tableView->reloadData();
        // An alert still on show is closed first, so that the not-found alert does not stack on
        // top of it.
        if (XUIAlertView* shown = XUIAlertView::getAlertOnshow())
            shown->dismissWithNoneClicked();
        showNotFoundAlert();
    }
    if (m_targetAlertView && m_targetAlertView->visible())
        m_targetAlertView->dismissWithClickedButtonIndex(-1, true);
}

// The alert with blocks: each button does what its title says. Opening the Wi-Fi settings has
// a button of its own only when the machine has a program for them; the alert comes back for
// when the user returns from them.
void findWifiViewController::showNotFoundAlert()
{
    const bool chinese = StringAdditions::isChineseInterface();
    const QString retry = SetupUi::text("TryToReConncet");
    const QString leave = SetupUi::text("cancel");
    const QString settings = SetupUi::text("openWifiSettings");
    QStringList others{leave};
    if (!WifiSettingsOpener::commandWords().empty())
        others << settings;
    auto* alert = new BlockAlertView({}, SetupUi::text(chinese ? "TipsNotFindWifiForDevice" : "TipsNotFindWifiForZAC"),
                                     retry, others);
    alert->setObjectName("notFoundAlert");
    alert->setTag(kNotFoundAlertTag);
    QPointer<findWifiViewController> self(this);
    alert->showWithCompletion([self, retry, leave, settings](BlockAlertView* shown, int buttonIndex) {
        // The choice is matched by title, not index, because the settings button may be absent.
        // The title is read now, while the alert is at hand, and the action waits for the next
        // turn of the main queue.
        const QString title = shown->buttonTitleAtIndex(buttonIndex);
        MainQueue::async([self, title, retry, leave, settings] {
            if (!self)
                return;
            if (title == retry) {
                self->searchADWiFiInfoThread();
            } else if (title == leave) {
                self->backview();
            } else if (title == settings) {
                // Returns once the program has started or failed to start, not when the user
                // closes it, so the alert is put up again straight away in both cases.
                changeToWIFI();
                if (!self->m_viewPoped)
                    self->showNotFoundAlert();
            }
        });
    });
}

TableViewCell* findWifiViewController::cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    auto* cell = tableView->dequeueReusableCellWithIdentifier("Cell");
    // Colours are set only on a new cell; text, pictures and arrow are set on every call because a
    // reused cell still carries those of another row.
    if (!cell) {
        cell = new CustomTableViewCell(TableViewCell::Style::Value1, "Cell");
        cell->setBackgroundColor(Qt::transparent);
        cell->textLabel()->setTextColor(kGrey);
        cell->textLabel()->setBackgroundColor(Qt::transparent);
    }
    cell->setObjectName("networkRow");
    const APInfo& info = m_apArray[indexPath.row];
    const QString picture = SetupUi::positionPicture(indexPath.row, int(m_apArray.size()));
    SetupUi::setRowBackground(cell, picture + "_nor.png", picture + "_sel.png");
    cell->textLabel()->setText(QString::fromStdString(info.displayName()));
    cell->detailTextLabel()->setText(QString::number(info.power()));
    auto* arrow = new ImageView(Image::named("arrow_enter.png"));
    arrow->setObjectName("arrow");
    View::setFrameOf(arrow, kArrow);
    cell->setAccessoryView(arrow);
    return cell;
}

void findWifiViewController::didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (indexPath.row < 0 || indexPath.row >= int(m_apArray.size()))
        return;
    auto* password = new WiFiPassViewController(m_overlay, m_apArray[indexPath.row]);
    // Any kind other than 1 or 2 becomes 0, in line with searchADWiFiInfo, which treats such kinds
    // as air conditioners.
    password->setWifiForZacOrPUR(m_kind == 1 ? 1 : m_kind == 2 ? 2 : 0);
    // Shared ownership keeps this controller alive for the password screen even after a new search
    // replaces m_ADH here.
    password->setAdC(m_ADH);
    if (NavigationController* navigation = navigationController())
        navigation->pushViewController(password, true);
}

void findWifiViewController::backview()
{
    // Within this class only this path resumes monitoring; pushing the password screen leaves it
    // paused.
    if (AirconMng* manager = AppState::shared().pAirconMng())
        manager->PauseMonitor(false);
    if (NavigationController* navigation = navigationController())
        navigation->popViewController(false);
}

void findWifiViewController::changeToWIFI()
{
    WifiSettingsOpener::open();
}

void findWifiViewController::onCancelClicked()
{
    // Only the overlay goes away; a running search continues and its answer is still accepted.
    if (m_overlay)
        m_overlay->hideIndicator(view());
}
