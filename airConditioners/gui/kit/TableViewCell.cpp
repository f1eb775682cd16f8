/*
 * Lays out a table row's cell and switches it between its plain, selected and editing looks. The
 * setters here store a flag, a callback or a child view and then run layoutSubviews, which works
 * out frames, visibility and stacking again from the cell's bounds and that stored state. The
 * detail label, the picture view and the editing controls are made on first need and then kept.
 * Taps on the editing controls leave through the two callbacks given to setEditingState; the cell
 * itself deletes no row.
 */
#include "TableViewCell.h"

#include "Button.h"
#include "Fonts.h"
#include "ImageView.h"
#include "Label.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {
constexpr double kCellMargin = 10;
constexpr double kDefaultRowHeight = 44;
constexpr double kEditingControlSize = 24;
constexpr double kDeleteButtonPadding = 14;
constexpr double kDeleteButtonMargin = 8;
constexpr double kDeleteButtonHeight = 32;
constexpr double kDeleteFontSize = 15;
const QColor kDeleteRed(220, 40, 40);

// The round red control with a white bar that marks a deletable row in edit mode.
class DeleteControl : public Control {
public:
    using Control::Control;

protected:
    // The disc takes the smallest of width, height and 24, so it stays round in any frame: a 38 by
    // 44 control gives a 24 point disc in its centre. The bar starts 22% in and is 56% wide, which
    // leaves 22% on the other side.
    void drawRect(QPainter& painter, const QRectF& rect) override
    {
        painter.setRenderHint(QPainter::Antialiasing);
        const double size = std::min({rect.width(), rect.height(), kEditingControlSize});
        QRectF circle(0, 0, size, size);
        circle.moveCenter(rect.center());
        painter.setPen(Qt::NoPen);
        painter.setBrush(isHighlighted() ? kDeleteRed.darker(130) : kDeleteRed);
        painter.drawEllipse(circle);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(circle.left() + size * 0.22, circle.center().y() - 1.5, size * 0.56, 3), 1, 1);
    }
};
}  // namespace

// The text label is a child of the content view, so it moves along when the content indents. The
// content view must therefore stay declared before the label, as members are initialised in the
// order of their declaration.
TableViewCell::TableViewCell(Style style, const QString& reuseIdentifier, QWidget* parent)
    : View(parent), m_style(style), m_reuseIdentifier(reuseIdentifier), m_contentView(new View(this)),
      m_textLabel(new Label(m_contentView))
{
    setFrame(QRectF(0, 0, 320, kDefaultRowHeight));
    m_textLabel->setFont(Fonts::boldSystemFont(17));
    m_textLabel->setObjectName("textLabel");
}

TableViewCell::~TableViewCell() = default;

// Asking for the label creates it, and its mere presence changes the layout: the text label then
// shares its room even while the detail text is empty.
Label* TableViewCell::detailTextLabel()
{
    if (!m_detailTextLabel) {
        m_detailTextLabel = new Label(m_contentView);
        m_detailTextLabel->setFont(Fonts::systemFont(14));
        m_detailTextLabel->setTextColor(QColor(128, 128, 128));
        layoutSubviews();
    }
    return m_detailTextLabel;
}

ImageView* TableViewCell::imageView()
{
    if (!m_imageView) {
        m_imageView = new ImageView(m_contentView);
        layoutSubviews();
    }
    return m_imageView;
}

void TableViewCell::replaceView(QPointer<QWidget>& slot, QWidget* view)
{
    // Setting the same view again must change nothing, since the steps below would hide and delete
    // the view that is still in use.
    if (slot == view)
        return;
    if (slot) {
        // The cell owns the view it drops: it goes without leaving the window first, which
        // would walk the window's whole focus chain (a long table reuses many cells).
        slot->hide();
        slot->deleteLater();
    }
    slot = view;
    if (view)
        View::addSubview(this, view);
}

void TableViewCell::setAccessoryView(QWidget* view)
{
    replaceView(m_accessoryView, view);
    layoutSubviews();
}

void TableViewCell::setBackgroundView(QWidget* view)
{
    replaceView(m_backgroundView, view);
    layoutSubviews();
}

void TableViewCell::setSelectedBackgroundView(QWidget* view)
{
    replaceView(m_selectedBackgroundView, view);
    layoutSubviews();
}

void TableViewCell::setSelected(bool selected, bool)
{
    m_selected = selected;
    layoutSubviews();
}

// Can be called again for each row the cell comes to show. The controls are built once, at the
// first call that shows them; later calls only swap callbacks, title and flags. A call with
// showsControl false keeps the controls but hides them.
void TableViewCell::setEditingState(bool showsControl, bool indents, const QString& deleteTitle,
                                    std::function<void()> onControl, std::function<void()> onDelete)
{
    m_editingControlShown = showsControl;
    m_indentsWhileEditing = indents;
    m_onEditingControl = std::move(onControl);
    m_onDelete = std::move(onDelete);
    if (showsControl && !m_editingControl) {
        m_editingControl = new DeleteControl(this);
        m_editingControl->setObjectName("deleteControl");
        // The callback is looked up at the time of the tap, so a control built for an earlier row
        // calls what the latest setEditingState stored.
        m_editingControl->addTarget(Control::TouchUpInside, [this](Control*) {
            if (m_onEditingControl)
                m_onEditingControl();
        });
        m_deleteButton = new Button(this);
        m_deleteButton->setObjectName("deleteConfirmationButton");
        m_deleteButton->setBackgroundColor(kDeleteRed);
        m_deleteButton->setTitleColor(Qt::white);
        m_deleteButton->titleLabel()->setFont(Fonts::boldSystemFont(kDeleteFontSize));
        m_deleteButton->addTarget(Control::TouchUpInside, [this](Control*) {
            if (m_onDelete)
                m_onDelete();
        });
    }
    if (m_deleteButton) {
        m_deleteButton->setTitle(deleteTitle);
        // Measured in the same font as the button's title, with 14 points of padding on each side:
        // a title 46 wide gives a button 74 wide. Only the size matters here, as layoutSubviews
        // sets the position.
        const double width = QFontMetricsF(Fonts::boldSystemFont(kDeleteFontSize)).horizontalAdvance(deleteTitle)
                             + 2 * kDeleteButtonPadding;
        m_deleteButton->setFrame(QRectF(0, 0, width, kDeleteButtonHeight));
    }
    // New editing state starts with the delete button in, so a reused cell doesn't carry over the
    // confirmation of its former row.
    m_confirmationShown = false;
    layoutSubviews();
}

void TableViewCell::setShowingDeleteConfirmation(bool showing)
{
    // Without a visible editing control the request to show is dropped; hiding works in either
    // case.
    m_confirmationShown = showing && m_editingControlShown;
    layoutSubviews();
}

// The room for the content shrinks from the right, first by the accessory and then by the delete
// button, and from the left by the editing control. The content view and labels come last because
// they depend on both edges.
void TableViewCell::layoutSubviews()
{
    const QRectF bounds = this->bounds();
    // Back to front: background, selected background, content, accessory.
    if (m_backgroundView) {
        View::setFrameOf(m_backgroundView, bounds);
        m_backgroundView->lower();
    }
    // A cell with SelectionStyle::None still records that it is selected but doesn't show it.
    const bool showsSelected = m_selected && m_selectionStyle != SelectionStyle::None;
    if (m_selectedBackgroundView) {
        View::setFrameOf(m_selectedBackgroundView, bounds);
        View::setViewHidden(m_selectedBackgroundView, !showsSelected);
        m_selectedBackgroundView->stackUnder(m_contentView);
    }
    double contentWidth = bounds.width();
    if (m_accessoryView) {
        const QRectF accessory = View::frameOf(m_accessoryView);
        // The accessory keeps its own size and is centred vertically. In a cell 320 wide, an
        // accessory 20 wide starts at 290, and the content ends there.
        const double x = bounds.width() - kCellMargin - accessory.width();
        View::setFrameOf(m_accessoryView, QRectF(x, (bounds.height() - accessory.height()) / 2, accessory.width(),
                                                 accessory.height()));
        m_accessoryView->raise();
        contentWidth = x;
    }
    double contentX = 0;
    if (m_editingControl) {
        View::setViewHidden(m_editingControl, !m_editingControlShown);
        m_editingControl->setFrame(QRectF(0, 0, kEditingControlWidth, bounds.height()));
        m_editingControl->raise();
        if (m_editingControlShown && m_indentsWhileEditing)
            contentX = kEditingControlWidth;
        // The delete button is created together with the editing control, so the one check above
        // covers both. Its width from setEditingState is kept and only its place is renewed.
        const QRectF button = m_deleteButton->frame();
        m_deleteButton->setFrame(QRectF(bounds.width() - kDeleteButtonMargin - button.width(),
                                        (bounds.height() - kDeleteButtonHeight) / 2, button.width(), kDeleteButtonHeight));
        View::setViewHidden(m_deleteButton, !m_confirmationShown);
        m_deleteButton->raise();
        if (m_accessoryView)
            View::setViewHidden(m_accessoryView, m_confirmationShown);
        // The content gives up the button's room, so no text lies under it.
        if (m_confirmationShown)
            contentWidth = std::min(contentWidth, m_deleteButton->frame().left() - kDeleteButtonMargin);
    }
    // With a cell 320 wide, a button 60 wide and the indent, the button starts at 252, the content
    // ends at 244 and begins at 38, so it is 206 wide. A very narrow cell gives 0, not a negative
    // width.
    m_contentView->setFrame(QRectF(contentX, 0, std::max(0.0, contentWidth - contentX), bounds.height()));
    double textX = kCellMargin;
    // Only a view that holds a picture shifts the text: a picture 30 wide moves it from 10 to 50.
    if (m_imageView && !m_imageView->image().isNull()) {
        const QSizeF size = m_imageView->image().size();
        m_imageView->setFrame(QRectF(kCellMargin, (bounds.height() - size.height()) / 2, size.width(), size.height()));
        textX += size.width() + kCellMargin;
    }
    const double textWidth = std::max(0.0, contentWidth - textX - kCellMargin);
    // In a row 44 high the text spans 2 to 24 and the detail 22 to 42.
    if (m_detailTextLabel && m_style == Style::Subtitle) {
        m_textLabel->setFrame(QRectF(textX, 2, textWidth, bounds.height() / 2));
        m_detailTextLabel->setFrame(QRectF(textX, bounds.height() / 2, textWidth, bounds.height() / 2 - 2));
    } else if (m_detailTextLabel) {
        // Each style other than Subtitle puts the two side by side in equal halves, with the
        // detail against the right edge.
        m_textLabel->setFrame(QRectF(textX, 0, textWidth / 2, bounds.height()));
        m_detailTextLabel->setTextAlignment(Qt::AlignRight);
        m_detailTextLabel->setFrame(QRectF(textX + textWidth / 2, 0, textWidth / 2, bounds.height()));
    } else {
        m_textLabel->setFrame(QRectF(textX, 0, textWidth, bounds.height()));
    }
}
