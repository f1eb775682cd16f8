#include "TextFitCheck.h"

#include "kit/AlertView.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/ScrollView.h"
#include "kit/View.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextLayout>

#include <cmath>

namespace {
// Glyph boxes come rounded out to whole points: a point more is rounding, not a cut text.
constexpr double kTolerance = 1.0;
// Lines are given this width when they may not wrap.
constexpr double kUnwrappedLineWidth = 1e6;
// Views this transparent are not seen.
constexpr double kInvisibleAlpha = 0.01;
// A view this opaque hides what lies under it.
constexpr double kBackdropAlpha = 128;
// QLineEdit keeps this margin between its text area and the text.
constexpr double kFieldHorizontalMargin = 2;
// Sizes are whole pixels; a text drawn at the minimum is not under it.
constexpr double kSizeTolerance = 0.01;

// Where a text's letters are drawn, as the painter lays them out.
struct TextExtent {
    QRectF drawn;  // the ink of all lines
    int lines = 0;
};

// Lays the text out as QPainter::drawText does for the area with the flags: lines stacked from
// the top, each placed across by the horizontal alignment, the block by the vertical one. The
// extent is the letters' ink, so side bearings and empty line space do not count.
TextExtent layOut(const QString& text, const QFont& font, const QRectF& area, int flags)
{
    QString laid = text;
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    const bool wraps = flags & (Qt::TextWordWrap | Qt::TextWrapAnywhere);
    QTextOption option;
    // Both flags: at words, breaking only a word too long for a line (as the kit's labels do).
    option.setWrapMode((flags & Qt::TextWrapAnywhere) && (flags & Qt::TextWordWrap) ? QTextOption::WrapAtWordBoundaryOrAnywhere
                       : flags & Qt::TextWrapAnywhere                               ? QTextOption::WrapAnywhere
                       : wraps                                                      ? QTextOption::WordWrap
                                                                                    : QTextOption::ManualWrap);
    QTextLayout layout(laid, font);
    layout.setTextOption(option);
    const QFontMetricsF metrics(font);
    const double leading = metrics.leading();
    double height = -leading;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(wraps ? area.width() : kUnwrappedLineWidth);
        height = std::ceil(height + leading);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();

    TextExtent extent;
    extent.lines = layout.lineCount();
    double top = 0;
    if (flags & Qt::AlignVCenter)
        top = (area.height() - height) / 2;
    else if (flags & Qt::AlignBottom)
        top = area.height() - height;
    for (int i = 0; i < extent.lines; ++i) {
        const QTextLine line = layout.lineAt(i);
        const QString letters = laid.mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator);
        QRectF ink = metrics.tightBoundingRect(letters);
        if (ink.isEmpty())
            continue;  // a line of spaces shows nothing
        const double width = line.naturalTextWidth();
        double left = 0;
        if (flags & Qt::AlignRight)
            left = area.width() - width;
        else if (flags & Qt::AlignHCenter)
            left = (area.width() - width) / 2;
        ink.translate(area.left() + left, area.top() + top + line.y() + line.ascent());
        extent.drawn = extent.drawn.isNull() ? ink : extent.drawn.united(ink);
    }
    return extent;
}

// The font's size in points (one point is one pixel of the window).
double sizeOf(const QFont& font)
{
    return font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
}

// How much larger than in its own points the widget's content is drawn in the window: the
// transforms of the views from the widget up, and the sideways stretch of the views around it.
// Of the two directions the smaller counts: a glyph squeezed sideways reads as a smaller one.
double drawnScale(const QWidget* widget)
{
    double across = View::scaleXAbove(widget);
    double down = 1;
    for (const QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        if (const auto* view = qobject_cast<const View*>(w)) {
            const QTransform t = view->transform();
            across *= std::hypot(t.m11(), t.m12());
            down *= std::hypot(t.m21(), t.m22());
        }
    }
    return std::min(across, down);
}

QString nameOf(const QWidget* widget)
{
    const QString name = widget->objectName();
    return name.isEmpty() ? QString::fromLatin1(widget->metaObject()->className()) : name;
}

QString pathOf(const QWidget* widget, const QWidget* root)
{
    QStringList parts;
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        parts.prepend(nameOf(w));
        if (w == root)
            break;
    }
    return parts.join(QLatin1Char('/'));
}

// The area a field draws its text in: its contents less the frame, the text margins and the
// buttons that sit inside it (its clear button, or a control a screen placed there).
QRectF fieldTextArea(const QLineEdit* field)
{
    QStyleOptionFrame panel;
    panel.initFrom(field);
    panel.rect = field->rect();
    panel.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, field) : 0;
    panel.midLineWidth = 0;
    panel.state |= QStyle::State_Sunken;
    QRectF area = field->style()->subElementRect(QStyle::SE_LineEditContents, &panel, field);
    area = area.marginsRemoved(QMarginsF(field->textMargins()));
    for (const QObject* object : field->children()) {
        const auto* inside = qobject_cast<const QWidget*>(object);
        if (!inside || inside->isHidden() || inside->isWindow())
            continue;
        const QRectF frame(inside->geometry());
        if (!frame.intersects(area))
            continue;
        if (frame.center().x() > area.center().x())
            area.setRight(std::min(area.right(), frame.left()));
        else
            area.setLeft(std::max(area.left(), frame.right()));
    }
    return area.adjusted(kFieldHorizontalMargin, 0, -kFieldHorizontalMargin, 0);
}

// An alert on screen lays its presentation over the whole window and draws its box on it: the
// presentation holding the widget and the box, in the presentation's coordinates.
struct AlertBox {
    const QWidget* presentation = nullptr;
    QRectF box;
};

// The part of the text the scroll views around it, below `until`, let show: their content is
// meant to move in and out of sight.
QRectF shownThroughScrollViews(const QWidget* widget, QRectF drawn, const QWidget* until)
{
    for (const QWidget* outer = widget->parentWidget(); outer && outer != until; outer = outer->parentWidget())
        if (qobject_cast<const ScrollView*>(outer))
            drawn = drawn.intersected(QRectF(widget->mapFrom(outer, QPoint(0, 0)), QSizeF(outer->size())));
    return drawn;
}

AlertBox alertBoxAround(const QWidget* widget)
{
    for (const AlertView* alert : AlertView::visibleAlerts()) {
        const QWidget* presentation = alert->presentation();
        if (presentation && presentation != widget && presentation->isAncestorOf(widget))
            return {presentation, alert->alertFrame()};
    }
    return {};
}

// A view that hides what lies under it: a coloured view or a picture.
bool isBackdrop(const QWidget* widget)
{
    if (const auto* image = qobject_cast<const ImageView*>(widget); image && !image->image().isNull())
        return true;
    const auto* view = qobject_cast<const View*>(widget);
    return view && !qobject_cast<const Label*>(view) && view->backgroundColor().alpha() >= kBackdropAlpha;
}

// The part of the widget that hides what lies under it, in its own coordinates: the whole of a
// backdrop, the box of an alert's presentation, else nothing.
QRectF hiddenUnder(const QWidget* widget)
{
    if (isBackdrop(widget))
        return QRectF(widget->rect());
    for (const AlertView* alert : AlertView::visibleAlerts())
        if (alert->presentation() == widget)
            return alert->alertFrame();
    return {};
}

class Walker {
public:
    explicit Walker(const QWidget* root) : m_root(root) {}

    // After the walk: every pair of texts drawn over each other.
    void findOverlaps()
    {
        for (size_t later = 0; later < m_drawn.size(); ++later) {
            for (size_t earlier = 0; earlier < later; ++earlier) {
                const DrawnText& a = m_drawn[earlier];
                const DrawnText& b = m_drawn[later];
                const QRectF common = a.ink.intersected(b.ink);
                if (common.width() <= kTolerance || common.height() <= kTolerance)
                    continue;
                if (a.widget->isAncestorOf(b.widget) || b.widget->isAncestorOf(a.widget))
                    continue;
                if (coveredBetween(b.widget, a.widget, common))
                    continue;
                found.push_back({TextFitCheck::Fault::Overlaps, pathOf(b.widget, m_root), b.text, b.ink, a.ink,
                                 pathOf(a.widget, m_root), 0});
            }
        }
    }

    void walk(const QWidget* widget)
    {
        if (const auto* view = qobject_cast<const View*>(widget); view && view->alpha() < kInvisibleAlpha)
            return;
        if (const auto* label = qobject_cast<const Label*>(widget))
            checkLabel(label);
        else if (const auto* field = qobject_cast<const QLineEdit*>(widget))
            checkField(field);
        for (const QObject* object : widget->children()) {
            const auto* child = qobject_cast<const QWidget*>(object);
            if (child && !child->isHidden() && !child->isWindow())
                walk(child);
        }
    }

    std::vector<TextFitCheck::Problem> found;

private:
    void checkLabel(const Label* label)
    {
        if (label->text().isEmpty())
            return;
        // A label inside a view stretched sideways lays its text out in points and is drawn
        // stretched: it is measured so, and its extent stretched back into its widget.
        const double stretch = View::scaleXAbove(label);
        const QRectF area(label->rect());
        const QRectF inPoints(0, 0, area.width() / stretch, area.height());
        const int flags = label->textFlags();
        const QFont font = label->fittedFont(inPoints.width());
        TextExtent extent = layOut(label->text(), font, inPoints, flags);
        if (!extent.drawn.isNull())
            extent.drawn = QRectF(extent.drawn.left() * stretch, extent.drawn.top(), extent.drawn.width() * stretch,
                                  extent.drawn.height());
        const int allowed = label->numberOfLines();
        const bool tooManyLines = allowed > 1 && extent.lines > allowed;
        check(label, label->text(), extent, area, tooManyLines, sizeOf(font));
    }

    void checkField(const QLineEdit* field)
    {
        // While the user edits, a long text scrolls in its field: only a resting text counts.
        const bool showsText = !field->text().isEmpty();
        if (showsText && field->hasFocus())
            return;
        // A masked password shows dots, as many as the user typed: nothing there is read.
        if (showsText && field->echoMode() != QLineEdit::Normal)
            return;
        const QString text = showsText ? field->displayText() : field->placeholderText();
        if (text.isEmpty())
            return;
        const QRectF area = fieldTextArea(field);
        // The field draws one line of the font's height, centred in its text area.
        const QFontMetricsF metrics(field->font());
        const double lineTop = area.top() + std::floor((area.height() - metrics.height() + 1) / 2);
        const QRectF line(area.left(), lineTop, area.width(), metrics.height());
        const int flags = int(field->alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop;
        TextExtent extent = layOut(text, field->font(), line, flags);
        check(field, text, extent, area, false, sizeOf(field->font()));
    }

    void check(const QWidget* widget, const QString& text, const TextExtent& extent, const QRectF& area,
               bool tooManyLines, double fontSize)
    {
        const QRectF& drawn = extent.drawn;
        if (drawn.isNull())
            return;  // only spaces: nothing to see
        auto add = [&](TextFitCheck::Fault fault, const QString& cutBy = {}) {
            found.push_back({fault, pathOf(widget, m_root), text, drawn, area, cutBy, 0});
        };
        if (drawn.left() < area.left() - kTolerance || drawn.right() > area.right() + kTolerance)
            add(TextFitCheck::Fault::TooWide);
        if (drawn.top() < area.top() - kTolerance || drawn.bottom() > area.bottom() + kTolerance)
            add(TextFitCheck::Fault::TooTall);
        if (tooManyLines)
            add(TextFitCheck::Fault::TooManyLines);
        if (const double onScreen = fontSize * drawnScale(widget);
            onScreen < TextFitCheck::kMinimumReadableSize - kSizeTolerance) {
            add(TextFitCheck::Fault::TooSmall);
            found.back().drawnSize = onScreen;
        }
        // An alert's texts and button titles show only on its box (of a text that scrolls in
        // the box, the part its pane shows).
        if (const AlertBox alert = alertBoxAround(widget); alert.presentation) {
            const QRectF seen = shownThroughScrollViews(widget, drawn, alert.presentation);
            const QRectF inPresentation(widget->mapTo(alert.presentation, seen.topLeft()), seen.size());
            if (!seen.isEmpty()
                && !alert.box.adjusted(-kTolerance, -kTolerance, kTolerance, kTolerance).contains(inPresentation))
                add(TextFitCheck::Fault::CutOff, pathOf(alert.presentation, m_root) + QStringLiteral("[box]"));
        }
        // What the widget shows of its text must also show through every view around it (of a
        // text in a scroll view, what its pane shows now).
        const QRectF shown = shownThroughScrollViews(widget, drawn.intersected(QRectF(widget->rect())), m_root);
        if (!shown.isEmpty())
            m_drawn.push_back({widget, text, QRectF(widget->mapTo(m_root, shown.topLeft()), shown.size())});
        if (shown.isEmpty() || widget == m_root)
            return;
        for (const QWidget* outer = widget->parentWidget(); outer; outer = outer->parentWidget()) {
            if (qobject_cast<const ScrollView*>(outer))
                return;
            const QRectF inOuter(widget->mapTo(outer, shown.topLeft()), shown.size());
            if (!QRectF(outer->rect()).adjusted(-kTolerance, -kTolerance, kTolerance, kTolerance).contains(inOuter)) {
                add(TextFitCheck::Fault::CutOff, pathOf(outer, m_root));
                return;
            }
            if (outer == m_root)
                return;
        }
    }

    struct DrawnText {
        const QWidget* widget;
        QString text;
        QRectF ink;  // in the root's coordinates
    };

    // Whether the later text stands on a backdrop of its own, drawn after the earlier text and
    // before the later one, that covers the place where the two meet.
    bool coveredBetween(const QWidget* later, const QWidget* earlier, const QRectF& place) const
    {
        auto covers = [&](const QWidget* backdrop) {
            const QRectF hidden = hiddenUnder(backdrop);
            return !backdrop->isHidden() && !hidden.isEmpty() &&
                   hidden.translated(backdrop->mapTo(m_root, QPoint(0, 0))).contains(place);
        };
        for (const QWidget* w = later; w != m_root; w = w->parentWidget()) {
            const QWidget* parent = w->parentWidget();
            if (!parent)
                return false;
            // The common ancestor: only what it draws between the two branches counts.
            const bool common = parent->isAncestorOf(earlier);
            bool afterEarlier = !common;
            for (const QObject* object : parent->children()) {
                if (object == w)
                    break;
                const auto* sibling = qobject_cast<const QWidget*>(object);
                if (!sibling || sibling->isWindow())
                    continue;
                if (common && (sibling == earlier || sibling->isAncestorOf(earlier))) {
                    afterEarlier = true;
                    continue;
                }
                if (afterEarlier && covers(sibling))
                    return true;
            }
            if (common)
                return false;
            if (covers(parent))
                return true;
        }
        return false;
    }

    const QWidget* m_root;
    std::vector<DrawnText> m_drawn;
};

const char* faultName(TextFitCheck::Fault fault)
{
    switch (fault) {
    case TextFitCheck::Fault::TooWide:
        return "too wide";
    case TextFitCheck::Fault::TooTall:
        return "too tall";
    case TextFitCheck::Fault::TooManyLines:
        return "too many lines";
    case TextFitCheck::Fault::CutOff:
        return "cut off";
    case TextFitCheck::Fault::Overlaps:
        return "overlaps";
    case TextFitCheck::Fault::TooSmall:
        return "too small";
    }
    return "?";
}
}  // namespace

QString TextFitCheck::Problem::describe() const
{
    QString line = QString("%1: %2 \"%3\" draws %4 x %5 at (%6, %7) in %8 x %9 at (%10, %11)")
                       .arg(QString::fromLatin1(faultName(fault)), path, text)
                       .arg(drawn.width(), 0, 'f', 1)
                       .arg(drawn.height(), 0, 'f', 1)
                       .arg(drawn.left(), 0, 'f', 1)
                       .arg(drawn.top(), 0, 'f', 1)
                       .arg(available.width(), 0, 'f', 1)
                       .arg(available.height(), 0, 'f', 1)
                       .arg(available.left(), 0, 'f', 1)
                       .arg(available.top(), 0, 'f', 1);
    if (fault == Fault::CutOff)
        line += QString(", cut by %1").arg(cutBy);
    else if (fault == Fault::Overlaps)
        line += QString(", over %1").arg(cutBy);
    else if (fault == Fault::TooSmall)
        line += QString(", at %1 pt, under %2").arg(drawnSize, 0, 'f', 1).arg(kMinimumReadableSize);
    return line;
}

std::vector<TextFitCheck::Problem> TextFitCheck::problems(const QWidget* root)
{
    if (!root)
        return {};
    Walker walker(root);
    walker.walk(root);
    walker.findOverlaps();
    return walker.found;
}
