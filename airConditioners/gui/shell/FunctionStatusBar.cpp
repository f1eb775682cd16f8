/*
 * Keeps weak pointers to the icon views and lays them out in one centred row, at once when the set
 * is replaced. An icon destroyed elsewhere is skipped but keeps its place in the row until the
 * next setIcons.
 */
#include "FunctionStatusBar.h"

FunctionStatusBar::FunctionStatusBar(const QRectF& frame, QWidget* parent) : View(frame, parent) {}

QList<QWidget*> FunctionStatusBar::icons() const
{
    QList<QWidget*> result;
    for (const auto& icon : m_icons)
        if (icon)
            result.append(icon);
    return result;
}

void FunctionStatusBar::setIcons(const QList<QWidget*>& icons)
{
    for (const auto& old : m_icons) {
        if (!old)
            continue;
        View::removeFromSuperview(old);
        // An icon that is also in the new list is added again below, so it must not be deleted.
        if (!icons.contains(old.data()))
            old->deleteLater();
    }
    m_icons.clear();
    for (QWidget* icon : icons) {
        m_icons.append(icon);
        addSubview(icon);
    }
    layoutSubviews();
    update();
}

void FunctionStatusBar::layoutSubviews()
{
    const QRectF bounds = this->bounds();
    const qsizetype n = m_icons.size();
    // The last icon has no gap after it, hence the 4: three icons in a width of 200 start at 57
    // and end at 143.
    double x = (bounds.width() - kIconPitch * double(n) + 4) / 2;
    const double y = (bounds.height() - kIconSize) / 2;
    for (const auto& icon : m_icons) {
        if (icon)
            View::setFrameOf(icon, QRectF(x, y, kIconSize, kIconSize));
        x += kIconPitch;
    }
}
