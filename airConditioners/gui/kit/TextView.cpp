#include "TextView.h"

#include "Label.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <cmath>

namespace {
constexpr double kMinimumIndicatorLength = 20;
const QColor kIndicatorColor(0, 0, 0, 90);

// The height of the text laid out in the width, as the label draws it: line after line.
double wrappedHeight(const QString& text, const QFont& font, double width)
{
    QString laid = text;
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laid, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    const double leading = QFontMetricsF(font).leading();
    double height = -leading;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        height = std::ceil(height + leading);
        height += line.height();
    }
    layout.endLayout();
    return std::max(0.0, std::ceil(height));
}
}  // namespace

TextView::TextView(const QRectF& frame, QWidget* parent)
    : ScrollView(frame, parent), m_label(new Label), m_indicator(new View(this))
{
    setBounces(false);
    // Over the moving plane, not on it.
    m_indicator->setObjectName("scrollIndicator");
    m_indicator->setBackgroundColor(kIndicatorColor);
    m_indicator->setUserInteractionEnabled(false);
    m_label->setObjectName("text");
    m_label->setNumberOfLines(0);
    m_label->setTextAlignment(Qt::AlignLeft);
    addSubview(m_label);
    layoutText();
}

QString TextView::text() const { return m_label->text(); }

void TextView::setText(const QString& text)
{
    m_label->setText(text);
    layoutText();
}

QFont TextView::font() const { return m_label->font(); }

void TextView::setFont(const QFont& font)
{
    m_label->setFont(font);
    layoutText();
}

void TextView::setTextColor(const QColor& color) { m_label->setTextColor(color); }

void TextView::setTextContainerInset(const QMarginsF& inset)
{
    m_inset = inset;
    layoutText();
}

void TextView::layoutText()
{
    const double width = std::max(0.0, double(this->width()) - m_inset.left() - m_inset.right());
    const double height = wrappedHeight(m_label->text(), m_label->font(), width);
    m_label->setFrame(QRectF(m_inset.left(), m_inset.top(), width, height));
    setContentSize(QSizeF(this->width(), m_inset.top() + height + m_inset.bottom()));
    setContentOffset(QPointF(0, std::clamp(contentOffset().y(), 0.0,
                                           std::max(0.0, contentSize().height() - this->height()))));
}

void TextView::resizeEvent(QResizeEvent* event)
{
    ScrollView::resizeEvent(event);
    layoutText();
}

void TextView::contentOffsetChanged()
{
    const QRectF indicator = indicatorFrame();
    m_indicator->setHidden(indicator.isEmpty());
    if (!indicator.isEmpty()) {
        m_indicator->setFrame(indicator);
        m_indicator->raise();
    }
}

QRectF TextView::indicatorFrame() const
{
    const double visible = height();
    const double total = contentSize().height();
    if (total <= visible || visible <= 0)
        return {};
    const double track = visible - 2 * kIndicatorMargin;
    const double length = std::max(kMinimumIndicatorLength, track * visible / total);
    const double progress = std::clamp(contentOffset().y() / (total - visible), 0.0, 1.0);
    return QRectF(width() - kIndicatorMargin - kIndicatorWidth, kIndicatorMargin + progress * (track - length),
                  kIndicatorWidth, length);
}
