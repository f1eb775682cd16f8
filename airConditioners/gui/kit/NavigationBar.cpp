#include "NavigationBar.h"

#include "Fonts.h"
#include "Label.h"
#include "NavigationItem.h"
#include "Screen.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVariant>

#include <algorithm>

NavigationBar::NavigationBar(QWidget* parent) : View(parent), m_titleLabel(new Label(this))
{
    setFrame(QRectF(0, 0, Screen::width(), kHeight));
    setObjectName("navigationBar");
    m_titleLabel->setFont(Fonts::boldSystemFont(20));
    m_titleLabel->setTextAlignment(Qt::AlignHCenter);
    m_titleLabel->setAdjustsFontSizeToFitWidth(true);
    m_titleLabel->setMinimumFontSize(kTitleMinimumFontSize);
    m_titleLabel->setShadowColor(Qt::white);
    m_titleLabel->setShadowOffset({0, 1});
    m_background = Image::named("NavBackground.png");
}

void NavigationBar::setBackgroundImage(const Image& image)
{
    m_background = image;
    update();
}

NavigationBar::~NavigationBar()
{
    // The bar owns its back button; while an item's own left items stand in its place the
    // button is off the bar, and nothing else would free it.
    if (m_backButton && !m_backButton->parentWidget())
        delete m_backButton.data();
}

void NavigationBar::showItem(NavigationItem* item, QWidget* backButton)
{
    // Views of the item that was shown before go back to their item, off the bar.
    for (QWidget* child : subviews())
        if (child != m_titleLabel)
            View::removeFromSuperview(child);
    if (m_backButton && m_backButton != backButton)
        m_backButton->deleteLater();
    if (m_item)
        disconnect(m_item, nullptr, this, nullptr);
    m_item = item;
    m_backButton = backButton;
    if (m_item)
        connect(m_item, &NavigationItem::changed, this, [this] {
            for (QWidget* child : subviews())
                if (child != m_titleLabel && child != m_backButton)
                    View::removeFromSuperview(child);
            takeViews();
        });
    takeViews();
}

void NavigationBar::takeViews()
{
    if (m_item) {
        for (const auto& entry : m_item->leftBarButtonItems() + m_item->rightBarButtonItems())
            if (entry.customView)
                View::addSubview(this, entry.customView);
        if (m_item->titleView())
            View::addSubview(this, m_item->titleView());
    }
    const bool showsBack = m_backButton && m_item && m_item->leftBarButtonItems().isEmpty() && !m_item->hidesBackButton();
    if (m_backButton) {
        if (showsBack)
            View::addSubview(this, m_backButton);
        else
            View::removeFromSuperview(m_backButton);
    }
    layoutSubviews();
}

void NavigationBar::layoutSubviews()
{
    const QRectF bounds = this->bounds();
    auto centreY = [&](QWidget* view) { return (bounds.height() - View::frameOf(view).height()) / 2; };
    double left = kSideMargin;
    double right = bounds.width() - kSideMargin;
    if (m_item) {
        for (const auto& entry : m_item->leftBarButtonItems()) {
            if (entry.isFixedSpace()) {
                left += entry.fixedSpaceWidth;
                continue;
            }
            const QRectF f = View::frameOf(entry.customView);
            View::setFrameOf(entry.customView, QRectF(left, centreY(entry.customView), f.width(), f.height()));
            left += f.width();
        }
        for (const auto& entry : m_item->rightBarButtonItems()) {
            if (entry.isFixedSpace()) {
                right -= entry.fixedSpaceWidth;
                continue;
            }
            const QRectF f = View::frameOf(entry.customView);
            right -= f.width();
            View::setFrameOf(entry.customView, QRectF(right, centreY(entry.customView), f.width(), f.height()));
        }
    }
    if (m_backButton && m_backButton->parentWidget() == this) {
        const QRectF f = View::frameOf(m_backButton);
        View::setFrameOf(m_backButton, QRectF(left, centreY(m_backButton), f.width(), f.height()));
        left += f.width();
    }
    QWidget* titleView = m_item ? m_item->titleView() : nullptr;
    if (titleView) {
        QRectF centred = View::frameOf(titleView);
        centred.moveCenter(bounds.center());
        // A label shows its text: that is what must keep clear of the items, not its frame.
        auto* label = qobject_cast<Label*>(titleView);
        if (label)
            restoreOwnFont(label);
        const double contentWidth =
            label ? std::min(label->sizeThatFits({}).width(), centred.width()) : centred.width();
        bool moved = false;
        QRectF f = titleFrame(centred, contentWidth, left, right, &moved);
        if (label) {
            fitTitleLabel(label, moved ? f.width() : centred.width());
        }
        if (moved && !label) {
            // Any other view keeps its width as far as the room allows, centred in it.
            const double width = std::min(centred.width(), f.width());
            f = QRectF(f.center().x() - width / 2, centred.y(), width, centred.height());
        }
        View::setFrameOf(titleView, f);
        m_titleLabel->setText({});
    } else {
        const QString title = m_item ? m_item->title() : QString();
        restoreOwnFont(m_titleLabel);
        m_titleLabel->setText(title);
        const QRectF centred(bounds.width() / 2 - kTitleWidth / 2, 0, kTitleWidth, bounds.height());
        const double textWidth = std::min(QFontMetricsF(m_titleLabel->font()).horizontalAdvance(title), kTitleWidth);
        const QRectF f = titleFrame(centred, textWidth, left, right, nullptr);
        m_titleLabel->setFrame(f);
        fitTitleLabel(m_titleLabel, f.width());
    }
}

namespace {
// The font the screen gave its title, kept over every layout.
constexpr const char* kOwnFont = "navigationTitleFont";
}  // namespace

void NavigationBar::restoreOwnFont(Label* label)
{
    if (!label->property(kOwnFont).isValid())
        label->setProperty(kOwnFont, QVariant::fromValue(label->font()));
    label->setFont(label->property(kOwnFont).value<QFont>());
    label->setNumberOfLines(1);
}

void NavigationBar::fitTitleLabel(Label* label, double roomWidth)
{
    restoreOwnFont(label);
    const QFont own = label->font();
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumFontSize(kTitleMinimumFontSize);
    const QFont fitted = label->fittedFont(roomWidth);
    const double fittedSize = fitted.pixelSize() > 0 ? fitted.pixelSize() : fitted.pointSizeF();
    if (fittedSize >= kReadableTitleSize || !label->text().contains(' '))
        return;
    QFont twoLines = own;
    twoLines.setPixelSize(int(kTwoLineTitleSize));
    const QFontMetricsF metrics(twoLines);
    const QRectF needed = metrics.boundingRect(QRectF(0, 0, roomWidth, 1000), Qt::TextWordWrap, label->text());
    double longestWord = 0;
    for (const QString& word : label->text().split(' ', Qt::SkipEmptyParts))
        longestWord = std::max(longestWord, metrics.horizontalAdvance(word));
    if (needed.height() > 2 * metrics.lineSpacing() + 1 || longestWord > roomWidth)
        return;  // two lines would not hold it either: the shrunk line stays
    label->setFont(twoLines);
    label->setAdjustsFontSizeToFitWidth(false);
    label->setNumberOfLines(2);
}

QRectF NavigationBar::titleFrame(const QRectF& centred, double contentWidth, double itemsLeftEnd,
                                 double itemsRightStart, bool* moved) const
{
    const double contentLeft = centred.center().x() - contentWidth / 2;
    const double roomLeft = itemsLeftEnd + kTitleGap;
    const double roomRight = itemsRightStart - kTitleGap;
    const bool fits = contentLeft >= roomLeft && contentLeft + contentWidth <= roomRight;
    if (moved)
        *moved = !fits;
    if (fits)
        return centred;
    // A title that would run into a side item moves into the room between the items, centred
    // there, and shrinks to fit it rather than being drawn over them.
    return QRectF(roomLeft, centred.y(), std::max(0.0, roomRight - roomLeft), centred.height());
}

void NavigationBar::drawRect(QPainter& painter, const QRectF& rect)
{
    if (!m_background.isNull()) {
        m_background.draw(painter, rect);
        return;
    }
    painter.fillRect(rect, QColor(240, 240, 242));
}
