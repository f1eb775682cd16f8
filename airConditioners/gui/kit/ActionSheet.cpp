/*
 * Builds a column of buttons at the bottom of a dimmed layer over the window and reports which one
 * was pressed. A press runs dismissWithClickedButtonIndex, which hides the layer, calls the
 * handler and schedules the sheet's deletion, so a sheet must be created with new. A shared list
 * holds the sheets on screen.
 */
#include "ActionSheet.h"

#include "Button.h"
#include "Fonts.h"
#include "Label.h"
#include "Window.h"

namespace {
constexpr double kButtonHeight = 44;
constexpr double kGap = 8;
constexpr double kSideMargin = 10;

// The list holds plain pointers; both dismissal and the destructor remove the sheet, so none is
// left dangling.
QList<ActionSheet*>& shown()
{
    static QList<ActionSheet*> sheets;
    return sheets;
}
}  // namespace

ActionSheet::ActionSheet(const QString& title, const QStringList& otherButtonTitles, const QString& cancelButtonTitle,
                         ClickHandler handler)
    : m_title(title), m_titles(otherButtonTitles), m_handler(std::move(handler))
{
    // Cancel is appended last: with two other titles its index is 2. An empty cancel title adds no
    // button and leaves the index at -1.
    if (!cancelButtonTitle.isEmpty()) {
        m_cancelIndex = int(m_titles.size());
        m_titles.append(cancelButtonTitle);
    }
}

ActionSheet::~ActionSheet()
{
    shown().removeAll(this);
    // The layer is a child of the window, not of the sheet, so it is deleted here; the QPointer is
    // null if the window went first.
    delete m_presentation.data();
}

QString ActionSheet::buttonTitleAtIndex(int index) const
{
    return index >= 0 && index < m_titles.size() ? m_titles[index] : QString();
}

Button* ActionSheet::buttonAtIndex(int index) const
{
    return index >= 0 && index < m_buttons.size() ? m_buttons[index] : nullptr;
}

void ActionSheet::showInView(QWidget* view)
{
    if (m_presentation)
        return;
    QWidget* window = view ? view->window() : nullptr;
    if (!window)
        window = Window::mainWindow();
    auto* dim = new View(QRectF(QPointF(0, 0), QSizeF(window->size())), window);
    dim->setObjectName("actionSheet");
    dim->setBackgroundColor(QColor(0, 0, 0, 100));
    const double width = window->width() - 2 * kSideMargin;
    const double titleHeight = m_title.isEmpty() ? 0 : 30;
    // The other buttons in a group, the cancel button apart below them, all at the bottom.
    const double total = titleHeight + m_titles.size() * kButtonHeight + (m_cancelIndex >= 0 ? kGap : 0);
    // Two others and cancel without a title need 3 * 44 + 8 = 140; in a window 600 high the rows
    // start at 452, 496 and, after the gap, 548.
    double y = window->height() - kGap - total;
    if (titleHeight > 0) {
        auto* label = new Label(QRectF(kSideMargin, y, width, titleHeight), dim);
        label->setText(m_title);
        label->setTextAlignment(Qt::AlignHCenter);
        label->setTextColor(QColor(60, 60, 60));
        label->setFont(Fonts::systemFont(13));
        label->setBackgroundColor(QColor(248, 248, 248));
        y += titleHeight;
    }
    for (int i = 0; i < m_titles.size(); ++i) {
        if (i == m_cancelIndex)
            y += kGap;
        // One point less than the row step leaves a thin line between neighbouring buttons.
        auto* button = new Button(QRectF(kSideMargin, y, width, kButtonHeight - 1), dim);
        button->setObjectName(QString("actionSheetButton%1").arg(i));
        button->setTitle(m_titles[i]);
        button->setTitleColor(QColor(0, 122, 255));
        button->titleLabel()->setFont(i == m_cancelIndex ? Fonts::boldSystemFont(19) : Fonts::systemFont(19));
        button->setBackgroundColor(QColor(248, 248, 248));
        button->addTarget(Control::TouchUpInside, [this, i](Control*) { dismissWithClickedButtonIndex(i); });
        m_buttons.append(button);
        y += kButtonHeight;
    }
    dim->show();
    dim->raise();
    m_presentation = dim;
    shown().append(this);
}

void ActionSheet::dismissWithClickedButtonIndex(int index)
{
    if (m_done)
        return;
    // Set before the handler runs, so a handler that dismisses the sheet again changes nothing.
    m_done = true;
    shown().removeAll(this);
    if (m_presentation)
        m_presentation->hide();
    if (m_handler)
        m_handler(this, index);
    // Deletion is deferred because the press comes from a button inside the layer that the
    // destructor deletes.
    deleteLater();
}

QList<ActionSheet*> ActionSheet::visibleSheets()
{
    return shown();
}
