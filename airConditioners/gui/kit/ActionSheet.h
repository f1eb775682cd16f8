#pragma once

#include "View.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class Button;

// The platform's action sheet: a column of buttons sliding up from the bottom over a dimmed
// screen, the cancel button last. No modal loop: tests find it with visibleSheets() and press
// its buttons like a user. It is freed after a button was pressed.
class ActionSheet : public QObject {
    Q_OBJECT
public:
    // Called with the index of the pressed button (the others first, in order, then cancel).
    using ClickHandler = std::function<void(ActionSheet*, int buttonIndex)>;

    ActionSheet(const QString& title, const QStringList& otherButtonTitles, const QString& cancelButtonTitle,
                ClickHandler handler);
    ~ActionSheet() override;

    int numberOfButtons() const { return int(m_titles.size()); }
    int cancelButtonIndex() const { return m_cancelIndex; }
    QString buttonTitleAtIndex(int index) const;
    Button* buttonAtIndex(int index) const;
    View* presentation() const { return m_presentation; }

    // Shows the sheet over the whole window the view lies in.
    void showInView(QWidget* view);
    void dismissWithClickedButtonIndex(int index);

    static QList<ActionSheet*> visibleSheets();

private:
    QString m_title;
    QStringList m_titles;
    int m_cancelIndex = -1;
    ClickHandler m_handler;
    QPointer<View> m_presentation;
    QList<Button*> m_buttons;
    bool m_done = false;
};
