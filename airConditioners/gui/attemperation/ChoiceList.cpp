/*
 * Swaps an opener button for a list of tagged buttons and back again. setViews() has to come
 * first, because addChoice() builds its buttons inside the list view and open() uses both views
 * without a check. The button tags hold the values, and both marking and lookup go by them.
 */
#include "ChoiceList.h"

#include "kit/Button.h"
#include "kit/Image.h"
#include "kit/View.h"

namespace {
constexpr const char* kSelectionMark = "list_item_selected";
}

void ChoiceList::setViews(Button* opener, View* list)
{
    m_opener = opener;
    m_list = list;
    m_list->setHidden(true);
}

Button* ChoiceList::addChoice(const QRectF& frame, const char* objectName, int value, const QString& picture,
                              std::function<void(Button*)> chosen)
{
    auto* button = new Button(frame, m_list);
    button->setObjectName(objectName);
    button->setTag(value);
    button->setImage(Image::named(picture));
    button->setBackgroundImage(Image::named(kSelectionMark), Control::Selected);
    button->addTarget(Control::TouchUpInside,
                      [chosen = std::move(chosen)](Control* sender) { chosen(static_cast<Button*>(sender)); });
    m_buttons.append(button);
    return button;
}

void ChoiceList::open(int current)
{
    m_opener->setHidden(true);
    m_list->setHidden(false);
    mark(current);
}

bool ChoiceList::close()
{
    // Also covers a list that was never set or has since been deleted.
    if (!m_list || m_list->isHidden())
        return false;
    m_list->setHidden(true);
    m_opener->setHidden(false);
    return true;
}

void ChoiceList::mark(int value)
{
    // Goes through all the buttons, so the earlier mark is cleared as the new one is set. A value
    // without a button leaves none marked.
    for (Button* button : m_buttons)
        button->setSelected(button->tag() == value);
}

Button* ChoiceList::buttonFor(int value) const
{
    for (Button* button : m_buttons)
        if (button->tag() == value)
            return button;
    return nullptr;
}
