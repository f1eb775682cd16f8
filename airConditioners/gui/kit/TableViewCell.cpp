#include "TableViewCell.h"

#include "Fonts.h"
#include "ImageView.h"
#include "Label.h"

namespace {
constexpr double kCellMargin = 10;
constexpr double kDefaultRowHeight = 44;
}

TableViewCell::TableViewCell(Style style, const QString& reuseIdentifier, QWidget* parent)
    : View(parent), m_style(style), m_reuseIdentifier(reuseIdentifier), m_contentView(new View(this)),
      m_textLabel(new Label(m_contentView))
{
    setFrame(QRectF(0, 0, 320, kDefaultRowHeight));
    m_textLabel->setFont(Fonts::boldSystemFont(17));
    m_textLabel->setObjectName("textLabel");
}

TableViewCell::~TableViewCell() = default;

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
    if (slot == view)
        return;
    if (slot) {
        View::removeFromSuperview(slot);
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

void TableViewCell::layoutSubviews()
{
    const QRectF bounds = this->bounds();
    // Back to front: background, selected background, content, accessory.
    if (m_backgroundView) {
        View::setFrameOf(m_backgroundView, bounds);
        m_backgroundView->lower();
    }
    const bool showsSelected = m_selected && m_selectionStyle != SelectionStyle::None;
    if (m_selectedBackgroundView) {
        View::setFrameOf(m_selectedBackgroundView, bounds);
        View::setViewHidden(m_selectedBackgroundView, !showsSelected);
        m_selectedBackgroundView->stackUnder(m_contentView);
    }
    double contentWidth = bounds.width();
    if (m_accessoryView) {
        const QRectF accessory = View::frameOf(m_accessoryView);
        const double x = bounds.width() - kCellMargin - accessory.width();
        View::setFrameOf(m_accessoryView, QRectF(x, (bounds.height() - accessory.height()) / 2, accessory.width(),
                                                 accessory.height()));
        m_accessoryView->raise();
        contentWidth = x;
    }
    m_contentView->setFrame(QRectF(0, 0, contentWidth, bounds.height()));
    double textX = kCellMargin;
    if (m_imageView && !m_imageView->image().isNull()) {
        const QSizeF size = m_imageView->image().size();
        m_imageView->setFrame(QRectF(kCellMargin, (bounds.height() - size.height()) / 2, size.width(), size.height()));
        textX += size.width() + kCellMargin;
    }
    const double textWidth = std::max(0.0, contentWidth - textX - kCellMargin);
    if (m_detailTextLabel && m_style == Style::Subtitle) {
        m_textLabel->setFrame(QRectF(textX, 2, textWidth, bounds.height() / 2));
        m_detailTextLabel->setFrame(QRectF(textX, bounds.height() / 2, textWidth, bounds.height() / 2 - 2));
    } else if (m_detailTextLabel) {
        m_textLabel->setFrame(QRectF(textX, 0, textWidth / 2, bounds.height()));
        m_detailTextLabel->setTextAlignment(Qt::AlignRight);
        m_detailTextLabel->setFrame(QRectF(textX + textWidth / 2, 0, textWidth / 2, bounds.height()));
    } else {
        m_textLabel->setFrame(QRectF(textX, 0, textWidth, bounds.height()));
    }
}
