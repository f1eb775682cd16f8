#include "PageControl.h"

#include <QPainter>

namespace {
constexpr double kDotSize = 7;
constexpr double kDotSpacing = 16;
}

PageControl::PageControl(QWidget* parent) : View(parent) {}

PageControl::PageControl(const QRectF& frame, QWidget* parent) : PageControl(parent)
{
    setFrame(frame);
}

void PageControl::setNumberOfPages(int pages)
{
    m_pages = std::max(0, pages);
    m_current = std::clamp(m_current, 0, std::max(0, m_pages - 1));
    update();
}

void PageControl::setCurrentPage(int page)
{
    m_current = std::clamp(page, 0, std::max(0, m_pages - 1));
    update();
}

void PageControl::setHidesForSinglePage(bool hides)
{
    m_hidesForSinglePage = hides;
    update();
}

void PageControl::drawRect(QPainter& painter, const QRectF& rect)
{
    if (m_pages == 0 || (m_hidesForSinglePage && m_pages == 1))
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double width = (m_pages - 1) * kDotSpacing + kDotSize;
    double x = rect.center().x() - width / 2;
    for (int i = 0; i < m_pages; ++i, x += kDotSpacing) {
        painter.setBrush(i == m_current ? QColor(255, 255, 255) : QColor(255, 255, 255, 90));
        painter.drawEllipse(QRectF(x, rect.center().y() - kDotSize / 2, kDotSize, kDotSize));
    }
}
