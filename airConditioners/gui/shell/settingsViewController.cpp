/*
 * Builds the settings list from titles that are refilled at each appearance, and answers taps by
 * section number. The air report section exists only in layout A, so the code that fills cells and
 * the code that handles taps both subtract shift() from layout A's numbers, and the three places
 * must change together. The login user is fetched anew wherever it is needed and may be null each
 * time. Pages come from makers held by the app delegate and go through pushScreen, which puts a
 * placeholder in for a missing one. Logging out takes two steps: an alert asks, and its dismissal
 * callback does the work.
 */
#include "settingsViewController.h"

#include "AppDelegate.h"
#include "CustomSettingCell.h"
#include "MenuUnitAccess.h"
#include "VxSwitchOnOff.h"
#include "XUIAlertView.h"
#include "commonObject.h"
#include "fristUseViewController.h"
#include "securityViewController.h"

#include "kit/Button.h"
#include "kit/Fonts.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/NavigationController.h"
#include "kit/NavigationItem.h"
#include "kit/Screen.h"

#include "network/User.h"
#include "storage/UserTable.h"
#include "util/LocalizedStrings.h"
#include "util/Log.h"
#include "util/Settings.h"
#include "util/StringAdditions.h"

#ifndef AIR_APP_VERSION
#define AIR_APP_VERSION "0.0.0"
#endif

namespace {

constexpr const char* kCellIdentifier = "Cell";
// The receive switch stays in its own cell, so that no other row's accessory replaces it.
constexpr const char* kSwitchCellIdentifier = "SwitchCell";
constexpr const char* kDemoAccount = "NorvoVirtual";
constexpr double kNavigationSpace = -10;
constexpr double kLogoutFontSize = 12;
constexpr double kNameLabelWidthLimit = 140;
const QColor kRowTextColor(200, 200, 200);
const QColor kRowShadowColor(30, 30, 30);
const QColor kNameColor(137, 137, 137);

QString localized(const char* key)
{
    return QString::fromStdString(LocalizedStrings::text(key));
}

bool isDemoUser(const std::shared_ptr<User>& user)
{
    // A missing user counts as the demo user, so checkOperatable refuses account and unit
    // management when nobody is logged in.
    if (!user)
        return true;
    std::string name = user->name();
    std::string demo = kDemoAccount;
    auto lower = [](std::string text) {
        // The cast matters because std::tolower is undefined for negative values, which a plain
        // char holds for bytes above 127, such as those of UTF-8 text.
        for (char& c : text)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    return lower(name) == lower(demo);
}

double tableHeight()
{
    return Screen::isTall() ? settingsViewController::kTallTableHeight : settingsViewController::kShortTableHeight;
}

}  // namespace

settingsViewController::settingsViewController(QObject* parent) : ViewController(parent)
{
}

settingsViewController::~settingsViewController() = default;

void settingsViewController::viewDidLoad()
{
    view()->setObjectName("settingsView");
    // Dark from edge to edge, beside the list as in it.
    commonObject::fillPageBackground(view());
    // One switch serves every reload, so its handler is registered once, here; filling the cell
    // only shows it, sets its state and hands it over.
    m_msgSwitch = new VxSwitchOnOff(QRectF(0, 0, 80, 30), view());
    m_msgSwitch->setObjectName("settingsMsgSwitch");
    m_msgSwitch->setHidden(true);  // until its row takes it
    m_msgSwitch->addTarget(Control::ValueChanged, [this](Control*) { setRevMsgOnOff(); });

    m_table = new TableView(QRectF(0, 0, 320, tableHeight()), TableView::Style::Grouped, view());
    m_table->setObjectName("settingsTable");
    m_table->setBackgroundColor(Qt::transparent);
    m_table->setSeparatorStyle(TableView::SeparatorStyle::None);
    m_table->setDelegate(this);
    m_table->setDataSource(this);
}

void settingsViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    AppDelegate* app = AppDelegate::appDelegate();
    if (app)
        app->setNavtionTitle(localized("setting"));

    // A new button is made at each appearance. It goes to the visible controller's navigation item
    // or, when there is none, is deleted below.
    Button* logoutButton = Button::createButtonOfRectType(localized("ChangeUseID"), kLogoutFontSize);
    logoutButton->setObjectName("settingsLogoutButton");
    logoutButton->addTarget(Control::TouchUpInside, [this](Control*) { logout(); });
    NavigationController* root = app ? app->navigationController() : navigationController();
    ViewController* visible = root ? root->visibleViewController() : nullptr;
    if (visible) {
        visible->navigationItem()->setRightBarButtonItems(
            {BarButtonItem::fixedSpace(kNavigationSpace), BarButtonItem::withCustomView(logoutButton)});
        // The left side gets a spacer alone, which replaces the buttons an earlier screen may have
        // set there.
        visible->navigationItem()->setLeftBarButtonItems({BarButtonItem::fixedSpace(kNavigationSpace)});
    } else {
        logoutButton->deleteLater();
    }

    // Narrows the table from the 320 it was loaded with to 300, starting at 10, which leaves a
    // margin of 10 on both sides.
    m_table->setFrame(QRectF(10, 0, 300, tableHeight()));
    const MenuUnitAccess* units = app ? app->unitAccess() : nullptr;
    // Must be set before the switch below, since layout() reads it. A missing app or unit access
    // counts as having no air conditioners.
    m_isContainAirconditioner = units && units->home().airConditioners != 0;

    const auto row = [](std::initializer_list<const char*> keys) {
        QStringList titles;
        for (const char* key : keys)
            titles << localized(key);
        return titles;
    };
    // The order of these calls defines the section numbers used elsewhere. Layout A gives six
    // sections, with control at 3, messages at 4 and about at 5; B and C give five, with the same
    // three at 2, 3 and 4. Without the clear, each appearance would add the sections again.
    m_settingText.clear();
    m_settingText.push_back(row({"userManage"}));
    m_settingText.push_back(row({"acManage"}));
    switch (layout()) {
    case Layout::A:
        m_settingText.push_back(row({"Air report"}));
        m_settingText.push_back(row({"signalControl", "groupControl"}));
        m_settingText.push_back(row({"receiveWarning", "messageCenter"}));
        break;
    case Layout::B:
        m_settingText.push_back(row({"signalControl", "groupControl"}));
        m_settingText.push_back(row({"receiveWarning", "messageCenter"}));
        break;
    case Layout::C:
        m_settingText.push_back(row({"signalControl", "groupControl"}));
        m_settingText.push_back(row({"receiveWarning"}));
        break;
    }
    m_settingText.push_back(row({"aboutUs", "UseIndustrion", "instructions", "Version"}));
    m_table->reloadData();
}

settingsViewController::Layout settingsViewController::layout() const
{
    // The language is tested first, so outside Chinese the answer is C even when there are air
    // conditioners.
    if (!StringAdditions::isChineseInterface())
        return Layout::C;
    return m_isContainAirconditioner ? Layout::A : Layout::B;
}

int settingsViewController::shift() const
{
    // Tells how far the sections after the second have moved up from their layout A number. The
    // control section, for example, is 3 - 0 = 3 in A and 3 - 1 = 2 in B and C.
    return layout() == Layout::A ? 0 : 1;
}

int settingsViewController::numberOfSectionsInTableView(TableView*)
{
    return int(m_settingText.size());
}

int settingsViewController::numberOfRowsInSection(TableView*, int section)
{
    // A section out of range has no rows, so the title list is not read past its end.
    return section >= 0 && section < int(m_settingText.size()) ? int(m_settingText[section].size()) : 0;
}

TableViewCell* settingsViewController::cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    const int section = indexPath.section;
    const int rowIndex = indexPath.row;
    // The first row of the message section, which is section 4 in layout A and 3 in the others.
    const bool switchRow = section == 4 - shift() && rowIndex == 0;
    const QString identifier = switchRow ? kSwitchCellIdentifier : kCellIdentifier;
    // The cast is unchecked, so both identifiers must stay reserved for CustomSettingCell.
    auto* cell = static_cast<CustomSettingCell*>(tableView->dequeueReusableCellWithIdentifier(identifier));
    if (!cell) {
        cell = new CustomSettingCell(TableViewCell::Style::Subtitle, identifier);
        tableView->setBackgroundView(new ImageView(Image::named("main_2_bg.png")));
    }
    cell->setObjectName(QString("settingsCell_%1_%2").arg(section).arg(rowIndex));
    // A reused cell loses the labels added before.
    for (QWidget* child : cell->contentView()->subviews()) {
        // The user name and version labels added below carry this prefix, which tells them from
        // the cell's built-in labels. They are detached at once, while the deletion itself waits
        // for the event loop.
        if (child->objectName().startsWith("settings"))
            View::removeFromSuperview(child), child->deleteLater();
    }
    // Undoes what the account row turns on further down; otherwise a reused cell would keep the
    // limited title width in another row.
    cell->setIsNeedToChangeTheTextlabelWidth(false);
    cell->setSelectionStyle(TableViewCell::SelectionStyle::Blue);
    cell->textLabel()->setText(m_settingText[section][rowIndex]);
    cell->textLabel()->setBackgroundColor(Qt::transparent);
    setBackgroundImageForCell(cell, rowIndex, int(m_settingText[section].size()));

    const auto user = User::getLoginUser();
    if (switchRow) {
        if (m_msgSwitch) {
            m_msgSwitch->setHidden(false);
            // The state comes from the user, so every reload shows the stored choice; with nobody
            // logged in the switch shows off.
            m_msgSwitch->defaultStatusWithOn(user && user->recvMsg());
            cell->setAccessoryView(m_msgSwitch);
        }
        // A tap on this row leads to no action in didSelectRowAtIndexPath, so it gets no
        // highlight; the switch reports its changes itself.
        cell->setSelectionStyle(TableViewCell::SelectionStyle::None);
    } else if (section == 5 - shift() && rowIndex == 3) {
        // A reused cell may still hold an arrow or a tick from another row.
        cell->setAccessoryView(nullptr);
        auto* version = new Label(QRectF(180, 2, 100, 40), cell->contentView());
        version->setObjectName("settingsVersionLabel");
        version->setBackgroundColor(Qt::transparent);
        version->setTextColor(kRowTextColor);
        version->setTextAlignment(Qt::AlignRight);
        version->setText(QString("V%1").arg(AIR_APP_VERSION));
    } else {
        if (section == 0) {
            auto* name = new Label(QRectF(152, 11, 120, 22), cell->contentView());
            name->setObjectName("settingsUserNameLabel");
            name->setTextAlignment(Qt::AlignRight);
            name->setTextColor(kNameColor);
            name->setFont(Fonts::systemFont(15));
            name->setBackgroundColor(Qt::transparent);
            name->setText(user ? QString::fromStdString(user->name()) : QString());
            // Limits the title to a width of 140, because the name label starts at 152 in the same
            // row.
            cell->setIsNeedToChangeTheTextlabelWidth(true);
            cell->setCustomTextLabelWidth(kNameLabelWidthLimit);
        }
        if (section == 3 - shift()) {
            const bool single = user && user->controlSingel();
            // Gives exactly one of the two rows the tick. With single control, row 0 compares true
            // with true and gets it, while row 1 compares false with true and does not; with group
            // control it is the reverse. No user counts as group control.
            if ((rowIndex == 0) == single) {
                auto* tick = new ImageView(Image::named("duiGou.png"));
                tick->setObjectName("settingsControlTick");
                tick->setFrame(QRectF(275, 14.5, 14, 14));
                cell->setAccessoryView(tick);
            } else {
                cell->setAccessoryView(nullptr);
            }
        } else {
            auto* arrow = new ImageView(Image::named("arrow_enter.png"));
            arrow->setFrame(QRectF(280, 14.5, 12, 21));
            cell->setAccessoryView(arrow);
        }
    }
    cell->textLabel()->setTextColor(kRowTextColor);
    cell->textLabel()->setFont(Fonts::systemFont(15.8));
    cell->textLabel()->setShadowColor(kRowShadowColor);
    cell->textLabel()->setShadowOffset(QPointF(0, 2));
    cell->setBackgroundColor(Qt::transparent);
    return cell;
}

void settingsViewController::setBackgroundImageForCell(TableViewCell* cell, int index, int count)
{
    QString normal;
    QString selected;
    // A lone row is both first and last, so it is tested before either. With four rows, index 0
    // takes the upper picture, 1 and 2 the middle one and 3 the lower one.
    if (count == 1) {
        normal = "btn_lower_nor.png";
        selected = "btn_lower_sel";
    } else if (index == 0) {
        normal = "cell_up_nor.png";
        selected = "cell_up_sel";
    } else if (index == count - 1) {
        normal = "cell_down_nor.png";
        selected = "cell_down_sel";
    } else {
        normal = "cell_mid_nor.png";
        selected = "cell_mid_sel";
    }
    cell->setBackgroundView(new ImageView(Image::named(normal)));
    cell->setSelectedBackgroundView(new ImageView(Image::named(selected)));
}

void settingsViewController::didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    const int section = indexPath.section;
    const int row = indexPath.row;
    // The last section is settled here and returns before checkOperatable. The two web pages make
    // their own session check in openPage, the guide needs none, and the version row, 3, does
    // nothing.
    if (section == 5 - shift()) {
        if (row == 0) {
            openPage(false);
        } else if (row == 2) {
            openPage(true);
        } else if (row == 1) {
            AppDelegate* app = AppDelegate::appDelegate();
            NavigationController* root = app ? app->navigationController() : navigationController();
            if (!root)
                return;
            root->setNavigationBarHidden(true);
            // The guide is pushed on the app's navigation controller when there is one, not on
            // this screen's own. Its settings are made before the push, so that they are in place
            // when it appears.
            auto* guide = new fristUseViewController(root);
            guide->setObjectName("settingsGuide");
            guide->setRootNavigationController(root);
            guide->setPushFromSetting(true);
            root->pushViewController(guide, false);
        }
        return;
    }
    // The raw section number serves as the kind. This works without shift() because sections 0 and
    // 1 are the same in every layout.
    if (!checkOperatable(section))
        return;
    const bool layoutA = layout() == Layout::A;
    AppDelegate* app = AppDelegate::appDelegate();
    const MenuScreens screens = app ? app->menuScreens() : MenuScreens{};
    auto pushMade = [&](const MenuScreens::Maker& maker, const char* name) {
        // An empty maker gives a null screen, which pushScreen replaces with the placeholder.
        pushScreen(maker ? maker() : nullptr, name, true);
    };
    if (section == 0) {
        pushUserManage();
    } else if (section == 1) {
        // The layout has to be part of the next test, as section 2 is the air report in A but the
        // control choice in B and C.
        pushAirConditionerManage();
    } else if (layoutA && section == 2) {
        pushMade(screens.airReport, "airReport");
    } else if (section == 3 - shift()) {
        // Row 1 of the message section, tested next, exists only in the Chinese layouts; row 0 is
        // the switch.
        controlSingel(indexPath);
    } else if (section == 4 - shift() && row == 1) {
        pushMade(screens.information, "information");
    }
}

bool settingsViewController::checkOperatable(int kind)
{
    const auto user = User::getLoginUser();
    // Kinds other than 0 and 1 pass both tests and are allowed.
    if ((kind == 0 || kind == 1) && isDemoUser(user)) {
        showRefusal("VirtualAirconNotSupportMessage");
        return false;
    }
    // A named user with an empty session can therefore open account management, which is kind 0,
    // but not unit management.
    if (kind == 1 && (!user || user->session().empty())) {
        showRefusal("FunctionMustWithNetWorkMessage");
        return false;
    }
    return true;
}

// This screen is handed to the alert, so its dismissal can reach
// alertViewDidDismissWithButtonIndex, which goes on to log out only for button 1 of an alert with
// the logout tag.
void settingsViewController::showRefusal(const char* messageKey)
{
    (new XUIAlertView(QString(), localized(messageKey), this, localized("sure")))->show();
}

// Takes charge of the screen: it ends up either as a child of the navigation controller or
// scheduled for deletion, so callers must not delete it. This screen's own navigation controller
// is preferred, and the app's is the fallback.
void settingsViewController::pushScreen(ViewController* screen, const char* name, bool animated)
{
    AppDelegate* app = AppDelegate::appDelegate();
    NavigationController* navigation = navigationController();
    if (!navigation && app)
        navigation = app->navigationController();
    if (!screen)
        screen = new securityViewController(app ? app->waitOverlay() : nullptr);
    // A name already set by the maker is kept.
    if (screen->objectName().isEmpty())
        screen->setObjectName(name);
    if (!navigation) {
        screen->deleteLater();
        return;
    }
    screen->setParent(navigation);
    navigation->pushViewController(screen, animated);
}

// Makes no access check. The tap handler runs checkOperatable first, so a direct call opens the
// page for the demo user too; pushAirConditionerManage works the same way.
void settingsViewController::pushUserManage()
{
    AppDelegate* app = AppDelegate::appDelegate();
    const MenuScreens screens = app ? app->menuScreens() : MenuScreens{};
    pushScreen(screens.userManage ? screens.userManage() : nullptr, "userManage", true);
}

void settingsViewController::pushAirConditionerManage()
{
    AppDelegate* app = AppDelegate::appDelegate();
    const MenuScreens screens = app ? app->menuScreens() : MenuScreens{};
    pushScreen(screens.airConditionerManage ? screens.airConditionerManage() : nullptr, "airConditionerManage", true);
}

std::string settingsViewController::aboutPagePath()
{
    static const std::pair<const char*, const char*> kPages[] = {
        {"zh-Hans", "/public/about_cn.htm"}, {"en", "/public/about_en.htm"},    {"it", "/public/about_italy.htm"},
        {"ru", "/public/about_ru.htm"},      {"es", "/public/about_sp.htm"},    {"es-MX", "/public/about_sp.htm"},
        {"fr", "/public/about_fr.htm"},
    };
    // The first match wins. A language outside the table, such as German, falls through to the
    // English page.
    for (const auto& [language, path] : kPages) {
        if (StringAdditions::isCurrentLanguage(language))
            return path;
    }
    return "/public/about_en.htm";
}

std::string settingsViewController::helpDocumentPath()
{
    // There are just two help documents, so an Italian user gets the Italian About page but the
    // English help.
    return StringAdditions::isChineseInterface() ? "/public/air/help_cn.pdf" : "/public/air/help_en.pdf";
}

void settingsViewController::openPage(bool help)
{
    const auto user = User::getLoginUser();
    if (!user || user->session().empty()) {
        showRefusal("noNetWorkNoUse");
        return;
    }
    // The paths begin with a slash, so they are joined to the base address without a separator.
    const std::string url = Settings::shared().cloudBaseAddress() + (help ? helpDocumentPath() : aboutPagePath());
    const std::string title = LocalizedStrings::text(help ? "UseHelp" : "AboutUs");
    AppDelegate* app = AppDelegate::appDelegate();
    const MenuScreens screens = app ? app->menuScreens() : MenuScreens{};
    ViewController* page = screens.aboutPage ? screens.aboutPage(url, title, help) : nullptr;
    // A null page is only logged here; pushScreen then shows the placeholder under the page's
    // name.
    if (!page)
        Log::info("%s: the web page screen is not available yet.", __func__);
    pushScreen(page, help ? "helpPage" : "aboutPage", true);
}

void settingsViewController::controlSingel(const IndexPath& indexPath)
{
    if (const auto user = User::getLoginUser())
        user->setControlMode(indexPath.row == 0);
    // The tick is drawn from the user's control mode, so the reload has to follow the change.
    m_table->reloadSections();
}

void settingsViewController::setRevMsgOnOff()
{
    const auto user = User::getLoginUser();
    if (!user)
        return;
    // The new state is the opposite of the stored one, not what the switch shows: a stored true
    // becomes false on the switch and in the user.
    const bool on = !user->recvMsg();
    if (m_msgSwitch)
        m_msgSwitch->defaultStatusWithOn(on);
    user->setRecvMsgOnOff(on);
}

void settingsViewController::logout()
{
    // Only asks. The work is done in the dismissal callback, which recognises this alert by its
    // tag and the confirmation by button index 1.
    auto* alert = new XUIAlertView(QString(), localized("are you sure to delete this user"), this, localized("cancel"), {localized("sure")});
    alert->setTag(kLogoutAlertTag);
    alert->show();
}

void settingsViewController::alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex)
{
    if (auto* one = qobject_cast<XUIAlertView*>(alert); one && buttonIndex != XUIAlertView::kNoneClickedIndex)
        one->dismissWithNoneClicked();
    if (buttonIndex != 1 || alert->tag() != kLogoutAlertTag)
        return;
    AppDelegate* app = AppDelegate::appDelegate();
    const auto user = User::getLoginUser();
    // Copied before User::logout(), because the login name and the table updates below depend on
    // it.
    const std::string name = user ? user->name() : std::string();
    if (app && app->unitAccess())
        app->unitAccess()->clearData();
    // In virtual mode the app's login name is left as it is.
    if (app && !app->isVirtualAiron())
        app->modifyLoginName(name);
    const auto entries = UserTable::getUserInfobyName(name);
    // The remember flag is the third entry and counts as set for "1" or "true"; a shorter or
    // missing row gives false. It is read before the table updates and written back after
    // automatic login is turned off, so logging out ends automatic login but keeps the user's
    // choice to be remembered.
    m_isRemember = entries.size() > 2 && (entries[2] == "1" || entries[2] == "true");
    UserTable::UpdateAutoLogin(false, name);
    UserTable::updateIsRememberInDataBase(m_isRemember, name);
    User::logout();
    NavigationController* navigation = navigationController();
    if (!navigation && app)
        navigation = app->navigationController();
    if (navigation)
        navigation->popToRootViewController(true);
}
