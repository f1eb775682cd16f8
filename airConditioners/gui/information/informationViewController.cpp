#include "informationViewController.h"

#include "InformationDetailsViewController.h"

#include "account/AccountUi.h"
#include "shell/WaitOverlay.h"

#include "kit/Button.h"
#include "kit/Fonts.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/NavigationController.h"
#include "kit/NavigationItem.h"
#include "kit/TableViewCell.h"

#include "basic/AirconMng.h"
#include "util/AppState.h"
#include "util/GlobalQueue.h"
#include "util/MainQueue.h"
#include "util/NotificationCenter.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <atomic>

namespace {

constexpr const char* kCellIdentifier = "Cell";
constexpr const char* kRowViewPrefix = "row";
const QColor kTimeColor(80, 207, 239);
// A row's texts: from the unread mark to a little short of the arrow (at x 280), at the full
// width of the row; a narrower row keeps these distances from its right edge.
constexpr double kRowWidth = 320;
constexpr double kTextLeft = 28;
constexpr double kTextRight = 274;
constexpr double kArrowLeft = 280;
// With the arrow hidden the texts end this far from the row's right edge.
constexpr double kTextEndWithoutArrow = 6;
constexpr const char* kRowContentProperty = "messageCentreRowContent";
constexpr double kTimeTop = 5;
constexpr double kTimeHeight = 20;
constexpr double kTitleGap = 6;
constexpr int kBodyLines = 2;

// Set at the first appearance of any message centre in this run of the app, never cleared
// (not by a logout either): the service hands out each waiting message once.
std::atomic<bool> g_serverFetchStarted{false};

QString text(const char* key)
{
    return AccountUi::text(key);
}

Label* rowLabel(View* content, const QRectF& frame, const char* name, double pointSize, const QColor& color)
{
    auto* label = new Label(frame, content);
    label->setObjectName(QString(kRowViewPrefix) + name);
    label->setFont(Fonts::systemFont(pointSize));
    label->setTextColor(color);
    label->setShadowColor(AccountUi::grey(30));
    label->setShadowOffset(QPointF(0, 1));
    label->setBackgroundColor(Qt::transparent);
    return label;
}

// The text broken into at most `lines` lines of the width at word ends, the last one ending in
// an ellipsis when more would follow.
QString linesOf(const QString& text, const QFont& font, double width, int lines)
{
    const QString flat = QString(text).replace('\n', ' ').simplified();
    QTextLayout layout(flat, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList shown;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (int(shown.size()) == lines - 1) {
            const QString rest = flat.mid(line.textStart());
            shown.push_back(QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width));
            break;
        }
        shown.push_back(flat.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return shown.join('\n');
}

// One of the views a row's cell was made with.
template <typename ViewType>
ViewType* rowView(View* content, const char* name)
{
    return content->findChild<ViewType*>(QString(kRowViewPrefix) + name, Qt::FindDirectChildrenOnly);
}

// Lays a row's texts out along its content's width, from the texts it holds (a shortened title
// and body keep their whole selves as tool tips). The content narrows in edit mode and again
// beside a delete button: the date and the arrow move in with its right edge, the title and the
// body take the room left. Beside a delete button the arrow and the date make way, as an
// accessory does, so that the title and the text still say which message goes.
void layoutRow(View* content)
{
    auto* cell = qobject_cast<TableViewCell*>(content->parentWidget());
    const bool arrowShown = !(cell && cell->isShowingDeleteConfirmation());
    const bool timeShown = arrowShown;
    auto* arrow = rowView<ImageView>(content, "Arrow");
    Label* timeLabel = rowView<Label>(content, "Time");
    Label* titleLabel = rowView<Label>(content, "Title");
    Label* bodyLabel = rowView<Label>(content, "Text");
    if (!arrow || !timeLabel || !titleLabel || !bodyLabel)
        return;
    const double width = content->width();
    View::setViewHidden(arrow, !arrowShown);
    const QRectF arrowFrame = arrow->frame();
    arrow->setFrame(QRectF(width - (kRowWidth - kArrowLeft), arrowFrame.y(), arrowFrame.width(), arrowFrame.height()));
    const double right = std::max(kTextLeft, arrowShown ? width - (kRowWidth - kTextRight) : width - kTextEndWithoutArrow);

    // The date ends clear of the arrow; the title takes the room left of it. What does not fit
    // ends in an ellipsis at a word or a letter, never cut mid-line.
    const QString time = timeLabel->text();
    View::setViewHidden(timeLabel, !timeShown);
    const double timeWidth = timeShown ? std::min(right - kTextLeft, std::ceil(QFontMetricsF(timeLabel->font()).horizontalAdvance(time)) + 2)
                                       : -kTitleGap;
    timeLabel->setFrame(QRectF(right - timeWidth, kTimeTop, timeWidth, kTimeHeight));
    const double titleWidth = std::max(0.0, right - timeWidth - kTitleGap - kTextLeft);
    titleLabel->setFrame(QRectF(kTextLeft, kTimeTop, titleWidth, kTimeHeight));
    titleLabel->setText(QFontMetricsF(titleLabel->font()).elidedText(titleLabel->toolTip(), Qt::ElideRight, titleWidth));
    const QRectF bodyFrame = bodyLabel->frame();
    bodyLabel->setFrame(QRectF(kTextLeft, bodyFrame.y(), right - kTextLeft, bodyFrame.height()));
    bodyLabel->setText(linesOf(bodyLabel->toolTip(), bodyLabel->font(), bodyLabel->width(), kBodyLines));
}

}  // namespace

informationViewController::informationViewController(WaitOverlay* overlay, QObject* parent)
    : ViewController(parent), m_overlay(overlay)
{
    setObjectName("informationViewController");
}

informationViewController::~informationViewController()
{
    NotificationCenter::defaultCenter().removeObserversOf(this);
}

Button* informationViewController::editButton() const
{
    return m_editButton.data();
}

void informationViewController::forgetServerFetchForTests()
{
    g_serverFetchStarted.store(false);
}

QWidget* informationViewController::overlayView()
{
    return AccountUi::overlayView(this);
}

void informationViewController::viewDidLoad()
{
    View* root = view();
    root->setObjectName("informationView");
    AccountUi::fillBackground(root, "main_2_bg.png");
    m_table = new TableView(QRectF(0, 0, root->width(), root->height()), TableView::Style::Plain, root);
    m_table->setObjectName("MSGTableView");
    m_table->setBackgroundView(new ImageView(Image::named("main_2_bg.png")));
    m_table->setSeparatorStyle(TableView::SeparatorStyle::None);
    m_table->setRowHeight(kRowHeight);
    m_table->setDataSource(this);
    m_table->setDelegate(this);
    layoutTable();
    // The view changes height when the navigation bar comes or goes: the table follows it.
    root->installEventFilter(this);

    // Whoever started the fetch, every centre shows what it brought.
    QPointer<informationViewController> self(this);
    NotificationCenter::defaultCenter().addObserver(kGetPushMsg, this, [self](const Notification&) {
        MainQueue::async([self] {
            if (self)
                self->UpdateData();
        });
    });
}

void informationViewController::layoutTable()
{
    View* root = view();
    // The menu's own tab bar covers the bottom of a tab.
    const double height = m_isEnglishtVersion ? root->height() - kTabBarHeight : root->height();
    m_table->setFrame(QRectF(0, 0, root->width(), std::max(0.0, height)));
}

bool informationViewController::eventFilter(QObject* watched, QEvent* event)
{
    // The type first: a view being destroyed still sends events here, and is no View any more.
    if (event->type() == QEvent::Resize && m_table && isViewLoaded() && watched == view())
        layoutTable();
    else if (event->type() == QEvent::Resize && watched->property(kRowContentProperty).toBool())
        if (auto* content = qobject_cast<View*>(watched))
            layoutRow(content);
    return ViewController::eventFilter(watched, event);
}

ViewController* informationViewController::barOwner()
{
    NavigationController* navigation = navigationController();
    ViewController* visible = navigation ? navigation->visibleViewController() : nullptr;
    return visible ? visible : this;
}

Button* informationViewController::makeBarButton(const char* titleKey, const char* name,
                                                 void (informationViewController::*action)())
{
    Button* button = Button::createButtonOfRectType(text(titleKey), kButtonFontSize);
    button->setObjectName(name);
    button->addTarget(Control::TouchUpInside, [this, action](Control*) { (this->*action)(); });
    return button;
}

void informationViewController::putRightButton(Button* button)
{
    barOwner()->navigationItem()->setRightBarButtonItems(
        {BarButtonItem::fixedSpace(kNavigationSpace), BarButtonItem::withCustomView(button)});
}

void informationViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    if (m_overlay)
        m_overlay->setNavtionTitle(text("msg"));
    m_editButton = makeBarButton("Edit_Btn_Nav", "editButton", &informationViewController::edit);
    putRightButton(m_editButton);
    if (m_isEnglishtVersion) {
        barOwner()->navigationItem()->setLeftBarButtonItems({BarButtonItem::fixedSpace(kNavigationSpace)});
    } else {
        Button* back = AccountUi::makeBackButton([this] { backview(); });
        barOwner()->navigationItem()->setLeftBarButtonItems(
            {BarButtonItem::fixedSpace(kNavigationSpace), BarButtonItem::withCustomView(back)});
    }
    if (NavigationController* navigation = navigationController())
        navigation->setNavigationBarHidden(false);
}

void informationViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    if (g_serverFetchStarted.exchange(true)) {
        UpdateData();
        return;
    }
    if (m_overlay)
        m_overlay->showIndicatorEx(overlayView(), text("gettingInfo"), true, this);
    GlobalQueue::async([startedBy = static_cast<const void*>(this)] { getPushMsgFromServer(startedBy); });
}

void informationViewController::getPushMsgFromServer(const void* startedBy)
{
    // Whatever the service answers (nothing, a refusal), the centres show what the store holds.
    if (AirconMng* manager = AppState::shared().pAirconMng())
        manager->getPushMsgFromServer();
    NotificationCenter::defaultCenter().post(kGetPushMsg, startedBy);
}

void informationViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    if (m_table)
        m_table->setEditing(false);
}

void informationViewController::UpdateData()
{
    if (m_overlay)
        m_overlay->hideIndicator(overlayView());
    m_list.refresh();
    ++m_refreshes;
    m_refreshAsked = false;
    if (m_table)
        m_table->reloadData();
}

void informationViewController::onCancelClicked()
{
    UpdateData();
}

void informationViewController::edit()
{
    if (!m_table || m_table->isEditing())
        return;
    m_table->setEditing(true, false);
    putRightButton(makeBarButton("Finish_Btn_Nav", "finishButton", &informationViewController::cancel));
}

void informationViewController::cancel()
{
    if (!m_table || !m_table->isEditing())
        return;
    m_table->setEditing(false);
    m_editButton = makeBarButton("Edit_Btn_Nav", "editButton", &informationViewController::edit);
    putRightButton(m_editButton);
}

void informationViewController::backview()
{
    AccountUi::pop(this);
}

int informationViewController::numberOfRowsInSection(TableView*, int)
{
    return m_list.count();
}

void informationViewController::refreshForRowsGone()
{
    if (m_refreshAsked || !m_list.foundRowsGone())
        return;
    m_refreshAsked = true;
    QPointer<informationViewController> self(this);
    MainQueue::async([self, refresh = m_refreshes] {
        if (self && self->m_refreshes == refresh)
            self->UpdateData();
    });
}

TableViewCell* informationViewController::cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    // A row's views are made once with its cell; a reused cell only takes the new row's texts,
    // so a reload of a long list moves no widget in or out of the window.
    auto* cell = tableView->dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell)
        cell = makeCell();

    const int row = indexPath.row;
    QString title;
    QString body;
    QString time;
    bool read = false;
    if (m_list.isAlarmRow(row)) {
        if (const std::optional<AlarmTbl> alarm = m_list.alarmAt(row)) {
            title = text("ACAlarm");
            body = text("ariconBadTelPhone").arg(QString::fromStdString(alarm->DevName()), QString::fromStdString(alarm->errMsg()));
            time = QString::fromStdString(alarm->reporttime());
            read = alarm->readSts();
        }
        cell->setObjectName(QString("alarmRow%1").arg(row));
    } else {
        if (const std::optional<HelpMsg> message = m_list.messageAt(row)) {
            title = QString::fromStdString(message->msgTitle());
            body = QString::fromStdString(message->messageContentDescription());
            time = QString::fromStdString(message->reporttime());
            read = message->readSts();
        }
        cell->setObjectName(QString("messageRow%1").arg(row - m_list.alarmCount()));
    }
    // A row gone from the store since the refresh shows empty until the list is read again.
    refreshForRowsGone();

    View* content = cell->contentView();
    // The whole texts stay the labels' tool tips; the row shows what fits its width.
    rowView<Label>(content, "Time")->setText(time);
    rowView<Label>(content, "Title")->setToolTip(title);
    rowView<Label>(content, "Text")->setToolTip(body);
    layoutRow(content);
    rowView<ImageView>(content, "UnreadMark")->setHidden(read);
    return cell;
}

TableViewCell* informationViewController::makeCell()
{
    auto* cell = new TableViewCell(TableViewCell::Style::Subtitle, kCellIdentifier);
    cell->setSelectionStyle(TableViewCell::SelectionStyle::None);
    cell->setBackgroundColor(Qt::transparent);
    View* content = cell->contentView();

    auto* arrow = new ImageView(Image::named("arrow_enter.png"), content);
    arrow->setObjectName(QString(kRowViewPrefix) + "Arrow");
    arrow->setFrame(QRectF(280, 14.5, 12, 21));

    rowLabel(content, QRectF(kTextLeft, kTimeTop, 100, kTimeHeight), "Title", 15.8, AccountUi::grey(210));
    Label* bodyLabel = rowLabel(content, QRectF(kTextLeft, 25, kTextRight - kTextLeft, 53), "Text", 15, AccountUi::grey(150));
    bodyLabel->setNumberOfLines(kBodyLines);
    bodyLabel->setShadowOffset(QPointF(0, -1));
    Label* timeLabel = rowLabel(content, QRectF(90, kTimeTop, 195, kTimeHeight), "Time", 11, kTimeColor);
    timeLabel->setTextAlignment(Qt::AlignRight);

    auto* unread = new ImageView(Image::named("unread.png"), content);
    unread->setObjectName(QString(kRowViewPrefix) + "UnreadMark");
    unread->setFrame(QRectF(7, 29, 11.5, 11.5));

    // The row's bottom line sits on its last two points.
    auto* line = new ImageView(Image::named("line.png"), content);
    line->setObjectName(QString(kRowViewPrefix) + "Line");
    line->setFrame(QRectF(-30, kRowHeight - 2, 350, 2));
    for (QWidget* added : content->subviews())
        if (added->objectName().startsWith(kRowViewPrefix))
            added->show();
    // Edit mode and a delete button narrow the content: the row is laid out again.
    content->setProperty(kRowContentProperty, true);
    content->installEventFilter(this);
    return cell;
}

bool informationViewController::canEditRowAtIndexPath(TableView*, const IndexPath& indexPath)
{
    // Alarms stay until their unit clears them.
    return m_list.isMessageRow(indexPath.row);
}

void informationViewController::commitEditingStyle(TableView* tableView, TableViewCellEditingStyle style,
                                                   const IndexPath& indexPath)
{
    if (style != TableViewCellEditingStyle::Delete || !m_list.deleteMessage(indexPath.row))
        return;
    tableView->reloadData();
}

void informationViewController::didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, false);
    const int row = indexPath.row;
    if (row < 0 || row >= numberOfRowsInSection(tableView, 0))
        return;
    const std::optional<AlarmTbl> alarm = m_list.alarmAt(row);
    const std::optional<HelpMsg> message = m_list.messageAt(row);
    if (!alarm && !message)
        return;  // gone from the store; the refresh is on its way
    auto* details = new InformationDetailsViewController(m_overlay);
    if (alarm)
        details->setAlarm(*alarm);
    else
        details->setHelp(*message);
    AccountUi::push(this, details);
}
