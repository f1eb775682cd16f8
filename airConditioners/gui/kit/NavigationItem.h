#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

// One item of a navigation bar: a custom view (usually a button) or a fixed space.
struct BarButtonItem {
    QPointer<QWidget> customView;
    double fixedSpaceWidth = 0;

    static BarButtonItem withCustomView(QWidget* view) { return {view, 0}; }
    static BarButtonItem fixedSpace(double width) { return {nullptr, width}; }
    bool isFixedSpace() const { return !customView; }
};

// What a screen shows in the navigation bar while it is on top: a title or a title view,
// and the left and right items.
class NavigationItem : public QObject {
    Q_OBJECT
public:
    explicit NavigationItem(QObject* parent = nullptr);
    ~NavigationItem() override;

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    QWidget* titleView() const { return m_titleView; }
    // The item takes the view; a previous title view is deleted.
    void setTitleView(QWidget* view);
    QList<BarButtonItem> leftBarButtonItems() const { return m_left; }
    QList<BarButtonItem> rightBarButtonItems() const { return m_right; }
    void setLeftBarButtonItems(const QList<BarButtonItem>& items);
    void setRightBarButtonItems(const QList<BarButtonItem>& items);
    void setLeftBarButtonItem(QWidget* customView);   // nullptr removes the items
    void setRightBarButtonItem(QWidget* customView);  // nullptr removes the items
    QWidget* leftBarButtonView() const;   // the first custom view on the left
    QWidget* rightBarButtonView() const;  // the first custom view on the right
    bool hidesBackButton() const { return m_hidesBackButton; }
    void setHidesBackButton(bool hides);

signals:
    void changed();

private:
    void release(const QList<BarButtonItem>& old, const QList<BarButtonItem>& keep);

    QString m_title;
    QPointer<QWidget> m_titleView;
    QList<BarButtonItem> m_left;
    QList<BarButtonItem> m_right;
    bool m_hidesBackButton = false;
};
