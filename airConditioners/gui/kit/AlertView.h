#pragma once

#include <QObject>
#include <QRectF>
#include <QPointer>
#include <QStringList>

#include "View.h"

class AlertViewDelegate;
class Button;

// The platform's alert: title, message, a cancel button and further buttons, a tag and a
// delegate. It may be made on any thread (it is a plain object until shown); on the main
// thread it shows as a widget laid over the whole main window, with no modal loop: tests
// find it with visibleAlerts() and press its buttons like a user. It is freed after its
// dismissal.
class AlertView : public QObject {
    Q_OBJECT
public:
    static constexpr double kBoxWidth = 270;

    AlertView(const QString& title, const QString& message, AlertViewDelegate* delegate,
              const QString& cancelButtonTitle, const QStringList& otherButtonTitles = {});
    ~AlertView() override;

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    QString title() const { return m_title; }
    void setTitle(const QString& title);
    QString message() const { return m_message; }
    void setMessage(const QString& message);
    AlertViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(AlertViewDelegate* delegate) { m_delegate = delegate; }
    int addButtonWithTitle(const QString& title);
    QString buttonTitleAtIndex(int index) const;
    int numberOfButtons() const { return int(m_buttonTitles.size()); }
    int cancelButtonIndex() const { return m_cancelIndex; }
    int firstOtherButtonIndex() const { return m_firstOtherIndex; }
    // The button Return and Escape press, drawn bold, set before show(): by default the cancel
    // button, or the only button. An alert whose cancel button leads somewhere (opens another
    // screen) names its harmless button instead, so that a user dismissing it from the keyboard
    // stays where they are.
    int keyButtonIndex() const;
    void setKeyButtonIndex(int index) { m_keyButtonIndex = index; }
    bool isVisible() const { return m_onScreen; }
    // The widget on screen and its buttons (nullptr while the alert is not shown).
    View* presentation() const { return m_presentation; }
    Button* buttonAtIndex(int index) const;
    // The alert's box within the presentation (empty while the alert is not shown).
    QRectF alertFrame() const;

    virtual void show();
    virtual void dismissWithClickedButtonIndex(int buttonIndex, bool animated);

    // The look of the box, set before show(): its colour and the message's alignment.
    QColor boxColor() const { return m_boxColor; }
    void setBoxColor(const QColor& color) { m_boxColor = color; }
    Qt::Alignment messageAlignment() const { return m_messageAlignment; }
    void setMessageAlignment(Qt::Alignment alignment) { m_messageAlignment = alignment; }

    // Alerts on screen now, oldest first.
    static QList<AlertView*> visibleAlerts();

protected:
    // Puts the alert on the main window and tells the delegate; main thread only.
    void presentOnScreen();
    // The platform's own dismissal, which a button press ends in on newer systems.
    void dismissOnScreen(int buttonIndex);
    // Runs after the delegate heard of the finished dismissal.
    virtual void didFinishDismissal(int) {}

private:
    class Presentation;
    void buttonPressed(int index);

    int m_tag = 0;
    QString m_title;
    QString m_message;
    AlertViewDelegate* m_delegate;
    QStringList m_buttonTitles;
    int m_cancelIndex = -1;
    int m_firstOtherIndex = -1;
    int m_keyButtonIndex = -1;
    bool m_onScreen = false;
    bool m_dismissed = false;
    QColor m_boxColor{248, 248, 248};
    Qt::Alignment m_messageAlignment = Qt::AlignHCenter;
    QPointer<View> m_presentation;
};
