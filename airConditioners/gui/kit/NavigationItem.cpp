#include "NavigationItem.h"

NavigationItem::NavigationItem(QObject* parent) : QObject(parent) {}

NavigationItem::~NavigationItem()
{
    // The item owns its views while they are not on a bar.
    if (m_titleView && !m_titleView->parentWidget())
        delete m_titleView;
    for (const auto& item : m_left + m_right)
        if (item.customView && !item.customView->parentWidget())
            delete item.customView;
}

void NavigationItem::setTitle(const QString& title)
{
    m_title = title;
    emit changed();
}

void NavigationItem::setTitleView(QWidget* view)
{
    if (m_titleView == view)
        return;
    if (m_titleView)
        m_titleView->deleteLater();
    m_titleView = view;
    emit changed();
}

void NavigationItem::release(const QList<BarButtonItem>& old, const QList<BarButtonItem>& keep)
{
    for (const auto& item : old) {
        if (!item.customView)
            continue;
        const bool kept = std::any_of(keep.begin(), keep.end(),
                                      [&](const BarButtonItem& k) { return k.customView == item.customView; });
        if (!kept)
            item.customView->deleteLater();
    }
}

void NavigationItem::setLeftBarButtonItems(const QList<BarButtonItem>& items)
{
    release(m_left, items + m_right);
    m_left = items;
    emit changed();
}

void NavigationItem::setRightBarButtonItems(const QList<BarButtonItem>& items)
{
    release(m_right, items + m_left);
    m_right = items;
    emit changed();
}

void NavigationItem::setLeftBarButtonItem(QWidget* customView)
{
    setLeftBarButtonItems(customView ? QList<BarButtonItem>{BarButtonItem::withCustomView(customView)}
                                     : QList<BarButtonItem>{});
}

void NavigationItem::setRightBarButtonItem(QWidget* customView)
{
    setRightBarButtonItems(customView ? QList<BarButtonItem>{BarButtonItem::withCustomView(customView)}
                                      : QList<BarButtonItem>{});
}

QWidget* NavigationItem::leftBarButtonView() const
{
    for (const auto& item : m_left)
        if (item.customView)
            return item.customView;
    return nullptr;
}

QWidget* NavigationItem::rightBarButtonView() const
{
    for (const auto& item : m_right)
        if (item.customView)
            return item.customView;
    return nullptr;
}

void NavigationItem::setHidesBackButton(bool hides)
{
    m_hidesBackButton = hides;
    emit changed();
}
