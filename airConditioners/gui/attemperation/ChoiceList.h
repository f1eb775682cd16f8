#pragma once

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <functional>

class Button;
class View;

// A drop-down choice of a control page: the button that shows the current value, and the list
// of picture buttons, one per value and tagged with it, that opens in its place. Opening marks
// the current value's button; closing brings the button back.
class ChoiceList {
public:
    ChoiceList() = default;
    ChoiceList(const ChoiceList&) = delete;
    ChoiceList& operator=(const ChoiceList&) = delete;

    // The button and the list view, both in the page's view; the list stays hidden until opened.
    void setViews(Button* opener, View* list);
    // A value's button in the list: its picture, with the selection mark behind it while chosen.
    Button* addChoice(const QRectF& frame, const char* objectName, int value, const QString& picture,
                      std::function<void(Button*)> chosen);
    // The button hidden and the list shown, the current value's button marked.
    void open(int current);
    // An open list hidden and the button shown again; false when the list was not open.
    bool close();
    // Marks the value's button, and only that one.
    void mark(int value);
    Button* buttonFor(int value) const;

    Button* opener() const { return m_opener; }
    View* list() const { return m_list; }
    // In the order they were added.
    const QList<Button*>& buttons() const { return m_buttons; }

private:
    QPointer<Button> m_opener;
    QPointer<View> m_list;
    QList<Button*> m_buttons;
};
