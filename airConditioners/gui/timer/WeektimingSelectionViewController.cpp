/*
 * Shows a list of entries that a tap switches on or off, and reports them when the user leaves.
 * viewDidLoad builds the table and the navigation bar, and cellForRowAtIndexPath draws rows from
 * m_selections. A tap changes the entry first and then the tick of its cell. onBack passes the
 * same list to the delegate and pops the screen.
 */
#include "WeektimingSelectionViewController.h"

#include "WeektimingSelectionCell.h"

#include "kit/Button.h"
#include "kit/Fonts.h"
#include "kit/Image.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/NavigationController.h"
#include "kit/NavigationItem.h"
#include "kit/View.h"

#include "util/LocalizedStrings.h"

namespace {
const QSizeF kTitleSize(200, 44);
constexpr double kTitleFontSize = 20;
constexpr double kBarButtonFontSize = 13;
constexpr double kBarSpace = -10;
}  // namespace

WeektimingSelectionViewController::WeektimingSelectionViewController(SelectionItem::Items selections,
                                                                     WeektimingSelectionDelegate* delegate, QObject* parent)
    : ViewController(parent), m_selections(std::move(selections)), m_delegate(delegate)
{
    setObjectName("WeektimingSelectionViewController");
}

void WeektimingSelectionViewController::viewDidLoad()
{
    View* root = view();
    m_tableView = new TableView(root->bounds(), TableView::Style::Grouped, root);
    m_tableView->setObjectName("selectionTable");
    m_tableView->setSeparatorStyle(TableView::SeparatorStyle::None);
    m_tableView->setBackgroundView(new ImageView(Image::named("main_2_bg")));
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    // The title is read here, when the view loads; a title set later reaches the bar through
    // another call of setupNavigationTitle.
    setupNavigationTitle(title());
    m_tableView->reloadData();
}

void WeektimingSelectionViewController::setupNavigationTitle(const QString& text)
{
    auto* label = new Label(QRectF(QPointF(0, 0), kTitleSize));
    label->setObjectName("navigationTitle");
    label->setTextColor(Qt::black);
    label->setShadowColor(Qt::white);
    label->setShadowOffset(QPointF(0, 1));
    label->setFont(Fonts::systemFont(kTitleFontSize));
    label->setTextAlignment(Qt::AlignHCenter);
    label->setText(text);
    navigationItem()->setTitleView(label);
    Button* back = Button::createButtonOfBackType(QString::fromStdString(LocalizedStrings::text("Back_Btn_Nav")),
                                                  kBarButtonFontSize);
    back->setObjectName("backButton");
    back->addTarget(Control::TouchUpInside, [this](Control*) { onBack(); });
    navigationItem()->setLeftBarButtonItems({BarButtonItem::fixedSpace(kBarSpace), BarButtonItem::withCustomView(back)});
}

TableViewCell* WeektimingSelectionViewController::cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    auto* cell = qobject_cast<WeektimingSelectionCell*>(tableView->dequeueReusableCellWithIdentifier("Cell"));
    // The colours are the same for all rows, so they are set once, when the cell is made. What
    // differs by row is set below on reused cells too, or they would show another entry's text,
    // tick or background.
    if (!cell) {
        cell = WeektimingSelectionCell::weektimingSelectionCell();
        cell->textLabel()->setTextColor(Qt::lightGray);
        cell->textLabel()->setBackgroundColor(Qt::transparent);
        cell->setBackgroundColor(Qt::transparent);
    }
    const SelectionItem& item = *m_selections[indexPath.row];
    cell->setupBackgroundViewForIndex(indexPath.row, int(m_selections.size()));
    cell->textLabel()->setText(item.text());
    cell->checkImage()->setHidden(!item.selected());
    return cell;
}

double WeektimingSelectionViewController::heightForRowAtIndexPath(TableView*, const IndexPath&)
{
    return WeektimingSelectionCell::kRowHeight;
}

void WeektimingSelectionViewController::didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    // Clears the highlight at once, since the tick and not the table's selection marks a chosen
    // entry.
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (indexPath.row < 0 || indexPath.row >= int(m_selections.size()))
        return;
    SelectionItem& item = *m_selections[indexPath.row];
    item.setSelected(!item.selected());
    // Changes the tick in place without a reload. When the table gives no cell of this type, just
    // the entry changes, and cellForRowAtIndexPath sets the tick when it next builds the row.
    if (auto* cell = qobject_cast<WeektimingSelectionCell*>(tableView->cellForRowAtIndexPath(indexPath)))
        cell->checkImage()->setHidden(!item.selected());
}

void WeektimingSelectionViewController::onBack()
{
    // The delegate is held weakly and is optional: when there is none, the screen still closes. It
    // is told before the pop, while this controller is still on the navigation stack.
    if (WeektimingSelectionDelegate* delegate = m_delegate.get())
        delegate->weektimingSelection(this, m_selections);
    if (NavigationController* navigation = navigationController())
        navigation->popViewController(true);
}
