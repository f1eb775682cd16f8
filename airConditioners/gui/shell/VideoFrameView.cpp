#include "VideoFrameView.h"

#include <QPainter>
#include <QVideoFrame>

#include <vector>

namespace {

// What shows of the view, in the coordinates of its window, with its bounding rectangle: most
// widgets over the view are told apart by the rectangle alone.
struct Shown {
    QRegion region;
    QRect bounds;
    void subtract(const QRect& area)
    {
        region -= area;
        bounds = region.boundingRect();
    }
};

// Takes from `shown` what the widget or its visible children cover with opaque paint, all in
// the coordinates of the widget's window: `parentOrigin` is where the widget's parent lies,
// `allowed` what the parent lets show.
void subtractOpaque(const QWidget* widget, QPoint parentOrigin, const QRect& allowed, Shown& shown)
{
    const QPoint origin = parentOrigin + widget->pos();
    const QRect area = QRect(origin, widget->size()) & allowed;
    if (!area.intersects(shown.bounds))
        return;
    if (widget->testAttribute(Qt::WA_OpaquePaintEvent)) {
        if (shown.region.intersects(area))
            shown.subtract(area);
        return;
    }
    for (const QObject* object : widget->children()) {
        if (shown.bounds.isEmpty())
            return;
        if (!object->isWidgetType())
            continue;
        const auto* child = static_cast<const QWidget*>(object);
        if (!child->isWindow() && child->isVisible())
            subtractOpaque(child, origin, area, shown);
    }
}

}  // namespace

VideoFrameView::VideoFrameView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    m_clock.start();
}

void VideoFrameView::showFrame(const QVideoFrame& frame)
{
    // Hidden (another page or tab is shown): nothing to paint, nothing to keep.
    if (!frame.isValid() || !isVisible())
        return;
    // Only the newest frame is kept; it becomes a picture when the widget is next painted. The
    // conversion is the costly part: done once per paint, it never falls behind the decoder,
    // so frames never pile up ahead of the user's input on the main thread.
    m_frame = frame;
    m_frameConverted = false;
    // A frame that follows the last one painted too closely waits for the next: the newest
    // frame is kept, so the clip's last picture before a pause is still shown when painted.
    if (!m_pacer.take(m_clock.nsecsElapsed() / 1e6))
        return;
    // Until the first frame the page shows through; from then on each frame covers the widget.
    if (!testAttribute(Qt::WA_OpaquePaintEvent))
        setAttribute(Qt::WA_OpaquePaintEvent);
    // Only what shows is drawn again: the widgets over a hidden part (a tab bar's, say) are
    // not repainted for every frame.
    const QRegion shown = shownRegion();
    if (!shown.isEmpty())
        update(shown);
}

QRegion VideoFrameView::shownRegion() const
{
    // The widgets above this one: at each level up, the siblings stacked after the ancestor,
    // each with where its parent lies in the window and what that parent lets show.
    struct Level {
        const QWidget* parent;
        const QWidget* below;
    };
    std::vector<Level> levels;
    for (const QWidget* below = this; !below->isWindow() && below->parentWidget(); below = below->parentWidget())
        levels.push_back({below->parentWidget(), below});
    // From the window down: each parent's place and the area it lets show.
    QPoint parentOrigin(0, 0);
    QRect allowed(QPoint(0, 0), window()->size());
    std::vector<std::pair<QPoint, QRect>> places(levels.size());
    for (size_t i = levels.size(); i-- > 0;) {
        const QWidget* parent = levels[i].parent;
        if (!parent->isWindow()) {
            parentOrigin += parent->pos();
            allowed &= QRect(parentOrigin, parent->size());
        }
        places[i] = {parentOrigin, allowed};
    }
    if (levels.empty())
        return QRegion(rect());
    const QPoint origin = places.front().first + pos();
    const QRect whole = QRect(origin, size()) & places.front().second;
    Shown shown{QRegion(whole), whole};
    for (size_t i = 0; i < levels.size() && !shown.bounds.isEmpty(); ++i) {
        const QObjectList& siblings = levels[i].parent->children();
        const qsizetype at = siblings.indexOf(const_cast<QWidget*>(levels[i].below));
        for (qsizetype k = at + 1; k < siblings.size() && !shown.bounds.isEmpty(); ++k) {
            const QObject* object = siblings.at(k);
            if (!object->isWidgetType())
                continue;
            const auto* sibling = static_cast<const QWidget*>(object);
            if (!sibling->isWindow() && sibling->isVisible())
                subtractOpaque(sibling, places[i].first, places[i].second, shown);
        }
    }
    shown.region.translate(-origin);
    return shown.region;
}

void VideoFrameView::paintEvent(QPaintEvent*)
{
    if (!m_frameConverted && m_frame.isValid()) {
        m_image = m_frame.toImage().convertToFormat(QImage::Format_RGB32);
        m_frameConverted = true;
        ++m_frames;
        // Readable without this library's symbols (the app's tests ask it).
        setProperty(kFramesShownProperty, m_frames);
    }
    if (m_image.isNull())
        return;
    QPainter painter(this);
    const QSizeF area = size();
    const QSizeF drawn = QSizeF(m_image.size()).scaled(area, Qt::KeepAspectRatioByExpanding);
    const QRectF target((area.width() - drawn.width()) / 2, (area.height() - drawn.height()) / 2, drawn.width(),
                        drawn.height());
    painter.drawImage(target, m_image);
}
