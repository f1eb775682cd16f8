/*
 * Collects a new unit's name, type, city and group in one form, then runs the configuration that
 * binds it. Edits go straight into the shared m_adC, except the group, which stays in m_groupName
 * until the run starts. OK() checks the input and creates a ConfigurationRun, whose events drive
 * the progress alert, the failure alerts and the retry question. A bound unit, or giving up on an
 * unreachable cloud, leads to finishConfigAndDoLogin(), which starts the unit manager again. City
 * and new group arrive as notifications from the screens this form pushes.
 */
#include "AtempBindViewController.h"

#include "ADHocCtrler.h"
#include "EditGroupViewController.h"
#include "SetupUi.h"
#include "provinceViewController.h"

#include "kit/AlertView.h"
#include "kit/Button.h"
#include "kit/Fonts.h"
#include "kit/Image.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/NavigationController.h"
#include "kit/TableViewCell.h"
#include "kit/View.h"
#include "shell/BQAlertView.h"
#include "shell/BQProcessingView.h"
#include "shell/WaitOverlay.h"
#include "shell/XAlertFactory.h"
#include "shell/XUIAlertView.h"

#include "basic/AirconMng.h"
#include "network/User.h"
#include "storage/CityTable.h"
#include "storage/DeviceTable.h"
#include "storage/GroupMngTable.h"
#include "util/AppState.h"
#include "util/GetCurrentLocation.h"
#include "util/GlobalQueue.h"
#include "util/Log.h"
#include "util/NotificationCenter.h"
#include "util/Settings.h"
#include "util/StringAdditions.h"
#include "util/UserDefaults.h"

#include <QEvent>

#include <algorithm>

namespace {

constexpr int kNoNickNameTag = 13206;
constexpr int kNoCityTag = 13207;
constexpr int kBindFailedTag = 13208;
// Right of the longest "Name" caption of the six languages.
const QRectF kNickNameField(100, 7, 190, 31);
const QRectF kNextButton(65, 0, 200, 50);  // y from the view's height
// Spacing kept small enough for the form's last row, the group, to stand whole above the Next
// button on the tall screen as the form shows, with no drag.
constexpr double kNextButtonBottomGap = 12;
constexpr double kTableToNextGap = 10;
constexpr double kSectionFooterHeight = 4;
constexpr double kTypeRowHeight = 40;
// numberOfRowsInSection() and viewForHeaderInSection() use the literal 3 for the same section, so
// a change here has to be made there too.
constexpr int kGroupSection = 3;
const QRectF kCityLabel(115, 0, 160, 40);
const QRectF kGroupLabel(105, 0, 160, 40);
const QRectF kSectionHeaderLabel(10, 0, 230, 40);
const QRectF kProcessingFrame(20, 0, 100, 40);
const QSizeF kCheckSize(14, 13.5);
// The rows stand clear of the window's edges, their icons clear of the rows' rounded ends.
constexpr double kTableSideMargin = 10;
// Centred in the row: (40 - 32) / 2 leaves 4 above and below the icon.
const QRectF kTypeIcon(4, (kTypeRowHeight - 32) / 2, 32, 32);
const QColor kGrey(200, 200, 200);
const QColor kCyan(0, 190, 230);

// One row of the type section: its picture, the key of its caption and the code that setTypeKind()
// receives when the row is tapped.
struct TypeRow {
    const char* icon;
    const char* key;
    const char* kind;
};
// The order is the order on screen. viewDidLoad() repeats the positions of the last four in
// kInitialRows, so moving or inserting a row means changing both tables.
constexpr TypeRow kTypeRows[] = {
    {"icon_condition_hang.png", "lishiAircon", "2"},
    {"icon_condition_verty.png", "guashiAircon", "1"},
    {"icon_aircon_cassette", "aircon.type.cassette", "9"},
    {"icon_aircon_duct", "aircon.type.duct", "A"},
    {"icon_aircon_convertible", "aircon.type.convertible", "B"},
    {"icon_aircon_console", "aircon.type.console", "C"},
};
// Must equal the number of entries in kTypeRows, because cellForRowAtIndexPath() indexes that
// table with every row counted here.
constexpr int kTypeRowCount = 6;

// The characters the nickname may not hold.
bool isRefusedSymbol(char32_t c)
{
    // ASCII punctuation with gaps: space, plus, hyphen, backslash and underscore are not in these
    // ranges and pass.
    if ((c >= 0x21 && c <= 0x2A) || c == 0x2C || c == 0x2E || c == 0x2F || (c >= 0x3A && c <= 0x40) || c == 0x5B ||
        c == 0x5D || c == 0x5E || c == 0x60 || (c >= 0x7B && c <= 0x7E))
        return true;
    // Single code points outside ASCII, among them the euro sign, curly quotes and full-width
    // punctuation, which a Chinese keyboard easily produces.
    static constexpr char32_t kOthers[] = {0x20AC, 0x2014, 0x2018, 0x201C, 0x201D, 0x2026, 0x3001, 0x3002, 0x3010, 0x3011,
                                           0xFF01, 0xFF08, 0xFF09, 0xFF0C, 0xFF1A, 0xFF1B, 0xFF1F, 0xFFE5};
    for (char32_t other : kOthers)
        if (c == other)
            return true;
    return false;
}

QString kindText(int kind, const char* airConditioner, const char* purifier, const char* desktop)
{
    // Kind 1 is the purifier and 2 the desktop unit; 0 and any other value take the air
    // conditioner's text.
    return SetupUi::text(kind == 1 ? purifier : kind == 2 ? desktop : airConditioner);
}

Label* cyanLabel(const QRectF& frame, const QString& text)
{
    auto* label = new Label(frame);
    label->setTextAlignment(Qt::AlignRight);
    label->setTextColor(kCyan);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setText(text);
    return label;
}

}  // namespace

// confD is kept as a bare pointer and read when OK() starts a run, so it must stay valid as long
// as the form can be submitted.
AtempBindViewController::AtempBindViewController(WaitOverlay* overlay, APInfo apinfo, const _conf_info_* confD,
                                                 QObject* parent)
    : ViewController(parent), m_overlay(overlay), m_apinfo(std::move(apinfo)), m_confD(confD)
{
    setObjectName("AtempBindViewController");
}

AtempBindViewController::~AtempBindViewController()
{
    NotificationCenter::defaultCenter().removeObserversOf(this);
    // The run's events capture this, so the run goes before the alert its events would touch. The
    // index -1 stands for no button, which alertViewClickedButtonAtIndex() does not act on.
    m_run.reset();
    if (m_progressAlertView)
        m_progressAlertView->dismissWithClickedButtonIndex(-1, false);
}

// Returns the text key of the first problem found, or nothing for a usable name. Length is checked
// before characters, so a name that is too long and also holds a bad symbol is reported as too
// long.
std::optional<const char*> AtempBindViewController::nickNameProblem(const QString& name)
{
    // Both limits are exclusive: a name that just reaches one is refused. Two measures are needed
    // because a common Chinese character is one UTF-16 unit but three UTF-8 bytes, so ten of them
    // count as 10 and as 30.
    if (name.size() >= kMaxNickNameUnits || name.toUtf8().size() >= kMaxNickNameBytes)
        return "NickNameOutRangMessage";
    // Goes through whole code points, so a character outside the basic plane is compared as one
    // value and not as two surrogates.
    for (char32_t c : name.toUcs4())
        if (isRefusedSymbol(c))
            return "specialSymbols";
    return std::nullopt;
}

// Builds the form and puts the unit's starting values in place. The group list, city and name
// field must exist before the table gets its data source, because the rows read all of them.
void AtempBindViewController::viewDidLoad()
{
    View* root = view();
    SetupUi::fillPageBackground(root);
    SetupUi::setBackButton(this, "Back_Btn_Nav", [this] { backToParentView(); });
    m_tableView = new TableView(root->bounds(), TableView::Style::Grouped, root);
    m_tableView->setObjectName("bindTable");
    m_nextButton = new Button(kNextButton, root);
    m_nextButton->setObjectName("nextButton");
    m_nextButton->setBackgroundImage(Image::named("button_login_bg2").stretchable(20, 20));
    m_nextButton->setTitle(SetupUi::text("NextStepForBind"));
    m_nextButton->setTitleColor(Qt::white);
    m_nextButton->addTarget(Control::TouchUpInside, [this](Control*) { OK(); });
    SetupUi::setTitle(this, kindText(m_kind, "ACSetting", "PurifierBindTitle", "DesktopACBindTitle"));

    const std::string kind = m_adC ? m_adC->kind() : std::string();
    static const std::pair<const char*, int> kInitialRows[] = {{"9", 2}, {"A", 3}, {"B", 4}, {"C", 5}};
    // m_clicktypeRow is the row number plus one, and 0 means that no row is marked. Code "9" sits
    // at row 2, so it is stored as 3.
    m_clicktypeRow = 0;
    for (const auto& [code, row] : kInitialRows)
        if (kind == code)
            m_clicktypeRow = row + 1;
    // None of the four codes matched: "1" marks the second row and everything else, an empty code
    // included, the first. The code is written back so that the unit agrees with the check mark
    // the user sees.
    if (m_clicktypeRow == 0 && m_adC) {
        m_clicktypeRow = kind == "1" ? 2 : 1;
        m_adC->setTypeKind(kind == "1" ? "1" : "2");
    }

    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(provinceViewController::kCityInfo, this, [this](const Notification& n) {
        changeCityInfo(n.text(provinceViewController::kCityIdKey), n.text(provinceViewController::kCityNameKey));
    });
    center.addObserver(EditGroupViewController::kAddNewGroup, this, [this](const Notification& n) {
        addnewgroup(n.text(EditGroupViewController::kNewNameKey));
    });

    const auto names = GroupMngTable::getAllGroupNames();
    // The list needs an entry to choose even when the group table gives none, so the default
    // family group stands in.
    if (!names || names->empty())
        m_groupDataAry.push_back(SetupUi::text("myFamily"));
    if (names)
        for (const auto& name : *names)
            m_groupDataAry.push_back(QString::fromStdString(name));
    // The entry for a new group has to stay last: addnewgroup() removes the last entry, and the
    // row code treats the last row as the way to the group editor.
    m_groupDataAry.push_back(SetupUi::text("New AC group"));
    chooseGroup(0);

    m_locationInfo = UserDefaults::standard().stringArray(GetCurrentLocation::kLaunchPlaceKey);
    if (m_adC) {
        // A usable stored place has exactly three parts: city id, province id and city name, in
        // that order. Anything else falls back to the default city with no province.
        if (m_locationInfo.size() == 3) {
            m_adC->setProvinceid(m_locationInfo[1]);
            m_adC->setCityid(m_locationInfo[0]);
        } else {
            m_adC->setProvinceid(std::string());
            m_adC->setCityid(Settings::shared().text("setup", "default_city_id"));
        }
    }

    m_textField = new TextField(kNickNameField, root);
    m_textField->setObjectName("nickNameField");
    SetupUi::insetTextInItsBox(m_textField);
    m_textField->setDelegate(this);
    // The form starts with a name already filled in, so OK() reports a missing name only after the
    // user has cleared the field.
    m_textField->setText(kindText(m_kind, "NorvoACNameForBind", "PurifierBindName", "DACBindName"));
    QPalette palette = m_textField->palette();
    palette.setColor(QPalette::Text, kCyan);
    m_textField->setPalette(palette);

    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    // The first layout comes before the first reload so that the table already has its width; the
    // resize filter and viewWillAppear() correct the height later.
    layoutForHeight();
    root->installEventFilter(this);  // the view takes its final height after it is loaded
    m_tableView->reloadData();
}

bool AtempBindViewController::eventFilter(QObject* watched, QEvent* event)
{
    // The type first: a view being destroyed still sends events here, and is no View any more.
    if (event->type() == QEvent::Resize && isViewLoaded() && watched == view())
        layoutForHeight();
    return ViewController::eventFilter(watched, event);
}

void AtempBindViewController::viewWillAppear(bool)
{
    layoutForHeight();
}

// The Next button near the bottom of the view as it is now, the table shortened above it.
void AtempBindViewController::layoutForHeight()
{
    const QRectF bounds = view()->bounds();
    // For a view of 320 by 480 the button's top is 480 - 50 - 12 = 418, and the table below
    // becomes 300 wide and 418 - 10 = 408 high.
    const QRectF next(kNextButton.x(), bounds.height() - kNextButton.height() - kNextButtonBottomGap, kNextButton.width(),
                      kNextButton.height());
    View::setFrameOf(m_nextButton, next);
    View::setFrameOf(m_tableView,
                     QRectF(kTableSideMargin, 0, bounds.width() - 2 * kTableSideMargin, next.y() - kTableToNextGap));
}

QString AtempBindViewController::cityText() const
{
    // A city picked in this form wins over the place stored at launch, and that over the default.
    // The default's name is looked up by its id first; the configured name serves when the table
    // does not know the id.
    if (m_locationNode)
        return QString::fromStdString(m_locationNode->second);
    if (m_locationInfo.size() == 3)
        return QString::fromStdString(m_locationInfo[2]);
    const std::string id = Settings::shared().text("setup", "default_city_id");
    const std::string name = CityTable::locationNameByCode(id);
    return QString::fromStdString(name.empty() ? Settings::shared().text("setup", "default_city_name") : name);
}

double AtempBindViewController::heightForRowAtIndexPath(TableView*, const IndexPath& indexPath)
{
    return indexPath.section == 1 ? kTypeRowHeight : -1;
}

double AtempBindViewController::heightForFooterInSection(TableView*, int)
{
    return kSectionFooterHeight;
}

int AtempBindViewController::numberOfRowsInSection(TableView*, int section)
{
    switch (section) {
    case 1:
        // The type choice belongs to air conditioners. Other kinds keep the section but with no
        // rows, so the numbers of the city and group sections stay the same.
        return m_kind == 0 ? kTypeRowCount : 0;
    case 3:
        // Open, the section has the choice row plus one row per entry: with two groups and the
        // entry for a new one that makes 4. Closed, only the choice row is left.
        return m_isPopupGroupTable ? int(m_groupDataAry.size()) + 1 : 1;
    default:
        return 1;
    }
}

QWidget* AtempBindViewController::viewForHeaderInSection(TableView*, int section)
{
    if (section != 3)
        return nullptr;
    auto* header = new View(QRectF(0, 0, kSectionHeaderLabel.right(), kSectionHeaderLabel.height()));
    auto* label = new Label(kSectionHeaderLabel, header);
    label->setObjectName("groupHeader");
    label->setTextColor(kGrey);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setText(kindText(m_kind, "acLocation", "ChoosePurifierBindGroup", "ChooseDACBindGroup"));
    return header;
}

TableViewCell* AtempBindViewController::cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    if (indexPath.section == 0) {
        // One name row for the form's life: it holds the field the user types into.
        if (TableViewCell* nameCell = tableView->dequeueReusableCellWithIdentifier("NameCell"))
            return nameCell;
        auto* cell = new TableViewCell(TableViewCell::Style::Value1, "NameCell");
        cell->setObjectName("nameRow");
        cell->setBackgroundColor(Qt::transparent);
        cell->textLabel()->setTextColor(kGrey);
        cell->textLabel()->setBackgroundColor(Qt::transparent);
        SetupUi::setRowBackground(cell, "btn_lower_nor.png", "btn_lower_sel.png");
        cell->textLabel()->setText(SetupUi::text("Name"));
        // The field moves from the root view into the row, and show() is needed because Qt hides a
        // widget when its parent changes. From here on the cell holds the field, which is why it
        // is looked up again and not rebuilt.
        m_textField->setParent(cell->contentView());
        m_textField->show();
        return cell;
    }
    // The other rows are built anew for each request and carry no reuse name, so no check mark or
    // label of an earlier state can be left on them.
    auto* cell = new TableViewCell(TableViewCell::Style::Value1, QString());
    cell->setBackgroundColor(Qt::transparent);
    cell->textLabel()->setTextColor(kGrey);
    cell->textLabel()->setBackgroundColor(Qt::transparent);
    SetupUi::setRowBackground(cell, "btn_lower_nor.png", "btn_lower_sel.png");
    switch (indexPath.section) {
    case 1: {
        const TypeRow& row = kTypeRows[indexPath.row];
        cell->setObjectName(QString("typeRow%1").arg(indexPath.row));
        const QString text = SetupUi::text(row.key);
        // Every caption clears the row's icon.
        cell->textLabel()->setText(QString(6, ' ') + text);
        auto* icon = new ImageView(Image::named(row.icon), cell->contentView());
        icon->setObjectName("typeIcon");
        View::setFrameOf(icon, kTypeIcon);
        const QString picture = SetupUi::positionPicture(indexPath.row, kTypeRowCount);
        SetupUi::setRowBackground(cell, picture + "_nor.png", picture + "_sel.png");
        auto* check = new ImageView(Image::named("duiGou.png"));
        check->setObjectName("checkMark");
        View::setFrameOf(check, QRectF(QPointF(0, 0), kCheckSize));
        // The check view is made for each row and hidden on all but the chosen one; the plus one
        // matches how m_clicktypeRow is counted.
        check->setHidden(indexPath.row + 1 != m_clicktypeRow);
        cell->setAccessoryView(check);
        break;
    }
    case 2: {
        cell->setObjectName("cityRow");
        cell->textLabel()->setText(kindText(m_kind, "airconCity", "PurifierBindCityName", "DACBindCityName"));
        auto* label = cyanLabel(kCityLabel, cityText());
        label->setObjectName("cityLabel");
        label->setParent(cell->contentView());
        auto* arrow = new ImageView(Image::named("arrow_enter.png"));
        View::setFrameOf(arrow, QRectF(0, 0, 12, 21));
        cell->setAccessoryView(arrow);
        break;
    }
    default: {
        // The same count as numberOfRowsInSection() gives for the open list; row 0 is the choice
        // row, so entry i of m_groupDataAry stands in row i + 1.
        const int count = int(m_groupDataAry.size()) + 1;
        if (indexPath.row == 0) {
            cell->setObjectName("groupRow");
            cell->textLabel()->setText(kindText(m_kind, "acGroup", "PurifierBindGroupName", "DACBindGroupName"));
            if (m_groupName != SetupUi::text("New AC group")) {
                // The label shows the converted name, while m_groupName keeps the raw one that is
                // handed to the run.
                auto* label = cyanLabel(kGroupLabel, QString::fromStdString(
                                                         StringAdditions::changeLabelSystemGroupName(m_groupName.toStdString())));
                label->setObjectName("groupLabel");
                label->setParent(cell->contentView());
            }
            auto* arrow = new ImageView(Image::named(m_isPopupGroupTable ? "icon_shensuo" : "arrow_list.png"));
            View::setFrameOf(arrow, QRectF(0, 0, 20, 20));
            cell->setAccessoryView(arrow);
            if (m_isPopupGroupTable)
                SetupUi::setRowBackground(cell, "cell_up_nor.png", "cell_up_sel.png");
            Log::info("%s: %s", SetupUi::text("AcGroupNameText").toStdString().c_str(), m_groupName.toStdString().c_str());
        } else {
            cell->setObjectName(QString("groupEntry%1").arg(indexPath.row - 1));
            const QString name = m_groupDataAry.value(indexPath.row - 1);
            cell->textLabel()->setText(
                QString("  ") + QString::fromStdString(StringAdditions::changeLabelSystemGroupName(name.toStdString())));
            // The last row is the entry for a new group. It closes the list with the rounded lower
            // picture and is never check-marked.
            const bool last = indexPath.row == count - 1;
            SetupUi::setRowBackground(cell, last ? "cell_down_nor.png" : "cell_mid_nor.png",
                                      last ? "cell_down_sel.png" : "cell_mid_sel.png");
            if (indexPath.row == m_selectRow + 1 && !last) {
                auto* check = new ImageView(Image::named("duiGou.png"));
                check->setObjectName("checkMark");
                View::setFrameOf(check, QRectF(QPointF(0, 0), kCheckSize));
                cell->setAccessoryView(check);
            }
        }
        break;
    }
    }
    (void)tableView;
    return cell;
}

void AtempBindViewController::didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    NavigationController* navigation = navigationController();
    // The row number is tested against the table's size before it is used as an index into
    // kTypeRows.
    if (indexPath.section == 1 && indexPath.row < kTypeRowCount) {
        m_clicktypeRow = indexPath.row + 1;
        if (m_adC)
            m_adC->setTypeKind(kTypeRows[indexPath.row].kind);
    } else if (indexPath.section == 2) {
        auto* picker = new provinceViewController(m_overlay);
        // The picker answers by its city notification, which changeCityInfo() receives.
        picker->setSetting(false);
        if (navigation)
            navigation->pushViewController(picker, true);
    } else if (indexPath.section == kGroupSection) {
        const int count = int(m_groupDataAry.size()) + 1;
        if (indexPath.row == 0) {
            m_isPopupGroupTable = !m_isPopupGroupTable;
        } else if (indexPath.row < count - 1) {
            chooseGroup(indexPath.row - 1);
        } else {
            auto* entry = new EditGroupViewController(QString());
            // The editor gets the list as it stands, with the entry for a new group still at its
            // end.
            entry->setExistGroupNames(m_groupDataAry);
            if (navigation)
                navigation->pushViewController(entry, true);
        }
    }
    tableView->reloadData();
    // Runs after the reload, since the positions of the opened rows are only known once the table
    // has counted them again. Closing the list needs no scrolling.
    if (indexPath.section == kGroupSection && indexPath.row == 0 && m_isPopupGroupTable)
        revealGroupChoice();
}

// The chosen group is taken when it is chosen, not when its row is drawn: the row may be
// scrolled out of sight when the user picks an entry of the open list.
void AtempBindViewController::chooseGroup(int index)
{
    m_selectRow = index;
    m_groupName = m_groupDataAry.value(index);
}

void AtempBindViewController::addnewgroup(const std::string& name)
{
    // Takes the fixed last entry off, adds the name and puts the entry back: home, new becomes
    // home, garden, new. The added group is chosen between the two steps, while it is the last
    // element, here index 1.
    m_groupDataAry.removeLast();
    m_groupDataAry.push_back(QString::fromStdString(name));
    chooseGroup(int(m_groupDataAry.size()) - 1);
    m_groupDataAry.push_back(SetupUi::text("New AC group"));
    m_tableView->reloadData();
    revealGroupChoice();
}

// The group section comes into sight as far as the table's height lets it: the open list below
// its row, without pushing the row and its caption out at the top.
void AtempBindViewController::revealGroupChoice()
{
    const int rows = m_tableView->numberOfRowsInSection(kGroupSection);
    if (rows == 0)
        return;
    // The top of the section's header, so the caption counts as part of what must stay visible.
    const double top = m_tableView->rectForRowAtIndexPath({kGroupSection, 0}).top() -
                       heightForHeaderInSection(m_tableView, kGroupSection);
    const double bottom = m_tableView->rectForRowAtIndexPath({kGroupSection, rows - 1}).bottom();
    const double shown = View::frameOf(m_tableView).height();
    // Scrolls down just far enough to show the last row, but never past the header. With top 300,
    // a table height of 300 and bottom 500 the offset is 200; with bottom 700 it would be 400 and
    // is held at 300, leaving the last rows to a drag.
    const double offset = std::min(std::max(m_tableView->contentOffset().y(), bottom - shown), top);
    m_tableView->setContentOffset(QPointF(0, std::max(0.0, offset)), true);
}

void AtempBindViewController::changeCityInfo(const std::string& cityId, const std::string& cityName)
{
    if (m_adC) {
        // The notification brings a city only. The province set from the stored place would no
        // longer belong to it, so it is cleared.
        m_adC->setProvinceid(std::string());
        m_adC->setCityid(cityId);
    }
    // Once set, this pair takes precedence in cityText(). A missing name is looked up by the id so
    // the row does not go blank.
    m_locationNode = std::make_pair(cityId, cityName.empty() ? CityTable::locationNameByCode(cityId) : cityName);
    m_tableView->reloadData();
}

bool AtempBindViewController::textFieldShouldReturn(TextField* field)
{
    field->resignFirstResponder();
    // The name is stored here and again in textFieldDidEndEditing(), which covers leaving the
    // field without the return key.
    if (m_adC)
        m_adC->setNickName(field->text().toStdString());
    return true;
}

void AtempBindViewController::textFieldDidEndEditing(TextField* field)
{
    if (m_adC)
        m_adC->setNickName(field->text().toStdString());
}

// Checks in a fixed order, name present, name allowed, city present, and stops at the first
// problem with one alert. Only when all pass does the progress alert appear and a run start.
void AtempBindViewController::OK()
{
    m_textField->resignFirstResponder();
    const QString name = m_textField->text();
    if (name.isEmpty()) {
        showCatalogueAlert(kNoNickNameTag, "NONickNamePurifierMessage");
        return;
    }
    if (const auto problem = nickNameProblem(name)) {
        XUIAlertView::showAlert(std::string(*problem) == "specialSymbols" ? QString("") : QString(), SetupUi::text(*problem),
                                this, SetupUi::text("sure"));
        return;
    }
    const std::optional<std::string> city = m_adC ? m_adC->cityid() : std::nullopt;
    // A city may be absent, empty or the literal text "(null)"; all three count as no city. A form
    // without a unit also ends here.
    if (!city || city->empty() || *city == "(null)") {
        showCatalogueAlert(kNoCityTag, "NOCityNamePurifierMessage");
        return;
    }
    if (!m_adC || !m_confD)
        return;
    showProgress(SetupUi::text("DeviceConfiguration"), 0);
    ConfigurationRun::Events events;
    events.stage = [this](int stage) { showStage(stage); };
    events.configurationFailed = [this] { configurationFailed(); };
    events.cloudUnreachable = [this] { cloudUnreachable(); };
    events.bound = [this] {
        // The progress alert has to be gone before the wait appears, and the wait stands before
        // the restart begins, so the form is not open to input in between.
        dismissProgress();
        showHandOverWait();
        finishConfigAndDoLogin();
    };
    // The earlier run is destroyed before the next is built. With the assignment alone both would
    // exist for a moment, since make_unique finishes before the old object is released.
    m_run.reset();
    m_run = std::make_unique<ConfigurationRun>(m_adC, *m_confD, name.toStdString(), m_groupName.toStdString(), events);
    m_run->start();
}

// The catalogue's texts speak of an air conditioner; a purifier's form names the purifier.
void AtempBindViewController::showCatalogueAlert(int tag, const char* purifierMessage)
{
    XUIAlertView* alert = XAlertFactory::GetAlertByTag(tag, this);
    if (m_kind == 1)
        alert->setMessage(SetupUi::text(purifierMessage));
    alert->show();
}

void AtempBindViewController::showProgress(const QString& message, double progress)
{
    // Alert and progress view are made once and then reused: each stage only changes text and
    // value, and show() is called only if the alert is not already up.
    if (!m_progressAlertView) {
        m_progressAlertView = new BQAlertView(SetupUi::text("tishi"), message, nullptr, QString());
        m_progressAlertView->setObjectName("progressAlert");
        m_progressAlertView->setTag(kProgressAlertTag);
        m_progressAlertView->setStyle(0);
        m_progressAlertView->setUsesMessageTextView(false);
        m_processingView = new BQProcessingView(kProcessingFrame);
        m_progressAlertView->setCustomSubview(m_processingView);
    }
    m_progressAlertView->setMessage(message);
    m_processingView->setProgress(progress);
    if (!m_progressAlertView->visible())
        m_progressAlertView->show();
}

void AtempBindViewController::dismissProgress()
{
    if (m_progressAlertView && m_progressAlertView->visible())
        m_progressAlertView->dismissWithClickedButtonIndex(-1, false);
}

void AtempBindViewController::showStage(int stage)
{
    static const char* const kMessages[] = {"DeviceConfiguration", "Configuration2Servers", "InformationSynchronization"};
    // Keeps the index into kMessages within its three entries; other stage numbers change nothing.
    // Stage 1 shows a third, stage 2 two thirds and stage 3 the full bar.
    if (stage < 1 || stage > 3)
        return;
    Log::info("configuration run: stage %d", stage);
    showProgress(SetupUi::text(kMessages[stage - 1]), stage / 3.0);
}

void AtempBindViewController::configurationFailed()
{
    // The progress alert is taken down first, so that the failure message does not share the
    // screen with it.
    dismissProgress();
    showCatalogueAlert(kBindFailedTag, "BindFaildPurifierMessage");
}

void AtempBindViewController::cloudUnreachable()
{
    dismissProgress();
    // A plain alert, outside the one-alert slot: the run waits on its answer, so no other
    // alert on show may swallow it.
    auto* alert = new AlertView(SetupUi::text("tishi"), SetupUi::text("NoConnectionReachable"), this,
                                SetupUi::text("cancel"), {SetupUi::text("sure")});
    alert->setObjectName("noConnectionAlert");
    alert->setTag(kNoConnectionAlertTag);
    alert->show();
}

// Handles the unreachable-cloud question alone; the form's other alerts also report here and are
// told apart by tag.
void AtempBindViewController::alertViewClickedButtonAtIndex(AlertView* alert, int buttonIndex)
{
    if (alert->tag() != kNoConnectionAlertTag)
        return;
    if (buttonIndex == 1) {
        // Sets the same text and the same two thirds as stage 2, because the retry repeats the
        // binding and not the configuration of the unit.
        showProgress(SetupUi::text("Configuration2Servers"), 2 / 3.0);
        if (m_run)
            m_run->retryBinding();
    } else if (buttonIndex == 0) {
        // Giving up still ends in the hand-over. The device table is dealt with first, under an
        // empty name when nobody is logged in, so that the restarted unit manager works on the
        // cleared table.
        const std::shared_ptr<User> user = User::getLoginUser();
        DeviceTable::deleteUnbindDevice(user ? user->name() : std::string());
        dismissProgress();
        showHandOverWait();
        finishConfigAndDoLogin();
    }
}

void AtempBindViewController::alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex)
{
    XUIAlertView::releaseSlotOf(alert, buttonIndex);
}

// The wait until the unit manager has started again stands over the form's rows: on a box of
// its own, or the rows' captions would read through its message and its cancel button.
void AtempBindViewController::showHandOverWait()
{
    if (m_overlay)
        m_overlay->showIndicatorEx(coveredView(), SetupUi::text("ProcessingStatus"), true, this, WaitOverlay::Backdrop::Box);
}

QWidget* AtempBindViewController::coveredView()
{
    NavigationController* navigation = navigationController();
    // The navigation view includes the bar, so the wait also blocks the back button; without
    // navigation the form's own view is covered.
    return navigation ? static_cast<QWidget*>(navigation->view()) : view();
}

// The unit manager starts again as after a login; its "InitFinished" brings the main menu back.
void AtempBindViewController::finishConfigAndDoLogin()
{
    if (m_progressAlertView) {
        dismissProgress();
        m_progressAlertView->deleteLater();
    }
    const std::shared_ptr<User> user = User::getLoginUser();
    const ConfigurationRun::Environment environment = ConfigurationRun::installedEnvironment();
    // Both are optional: without a user or an installed function the login name step is left out
    // and the restart goes on.
    if (user && environment.modifyLoginName)
        environment.modifyLoginName(user->name());
    if (AirconMng* manager = AppState::shared().pAirconMng()) {
        // The search is started directly, while initData() goes to the queue so that this method
        // returns without waiting for it and the wait overlay can be drawn.
        manager->startLocalSearch();
        GlobalQueue::async([manager] { manager->initData(); });
    }
}

void AtempBindViewController::backToParentView()
{
    if (NavigationController* navigation = navigationController())
        navigation->popViewController(true);
}

void AtempBindViewController::cancel()
{
    // Only leaves the form; the initData() call already queued is not stopped here.
    backToParentView();
}
