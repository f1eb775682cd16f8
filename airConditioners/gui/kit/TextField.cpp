/*
 * A line edit with an explicit editing state and a delegate that can refuse to begin, to end or to
 * change text. The flag m_firstResponder holds that state, and Qt's focus events and the two
 * responder methods drive each other through it. Cursor position and clear button follow the flag,
 * so both are updated whenever it changes.
 */
#include "TextField.h"

#include "Fonts.h"
#include "View.h"

#include "util/StringAdditions.h"

#include <QKeyEvent>
#include <QToolButton>

namespace {
constexpr double kDefaultFieldFontSize = 14;
constexpr double kRoundedFieldHeight = 31;
}

TextField::TextField(QWidget* parent) : QLineEdit(parent)
{
    setFont(Fonts::systemFont(kDefaultFieldFontSize));
    setBorderStyle(BorderStyle::None);
    connect(this, &QLineEdit::returnPressed, this, [this] {
        if (m_delegate)
            m_delegate->textFieldShouldReturn(this);
    });
    // A text given while the field is not being edited shows from its start too.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!m_firstResponder && !hasFocus())
            setCursorPosition(0);
    });
    // Qt keeps a child hidden when it is added to a parent that is already visible, so the field
    // shows itself.
    if (parent)
        show();
}

TextField::TextField(const QRectF& frame, QWidget* parent) : TextField(parent)
{
    setFrame(frame);
}

int TextField::tag() const { return View::tagOf(this); }

void TextField::setTag(int tag) { View::setTagOf(this, tag); }

QRectF TextField::frame() const { return View::frameOf(this); }

void TextField::setFrame(const QRectF& frame) { View::setFrameOf(this, frame); }

void TextField::setBorderStyle(BorderStyle style)
{
    m_borderStyle = style;
    // Qualified because this class's own setFrame takes a rectangle and hides the base method that
    // switches the border.
    QLineEdit::setFrame(style != BorderStyle::None);
    if (style == BorderStyle::RoundedRect)
        setStyleSheet("QLineEdit { border: 1px solid #b4b4b4; border-radius: 5px; background: white; padding: 0 4px; }");
    else
        setStyleSheet({});
}

void TextField::setClearButtonMode(ViewMode mode)
{
    m_clearButtonMode = mode;
    updateClearButton();
}

// Depends on both the mode and m_firstResponder, so it has to run after a change to either.
void TextField::updateClearButton()
{
    bool shown = false;
    switch (m_clearButtonMode) {
    case ViewMode::Never:
        break;
    case ViewMode::WhileEditing:
        shown = m_firstResponder;
        break;
    case ViewMode::UnlessEditing:
        shown = !m_firstResponder;
        break;
    case ViewMode::Always:
        shown = true;
        break;
    }
    if (shown != isClearButtonEnabled())
        setClearButtonEnabled(shown);
}

// Gives an empty rectangle when the button is disabled, the text is empty or no visible button is
// found.
QRectF TextField::clearButtonFrame() const
{
    if (!isClearButtonEnabled() || text().isEmpty())
        return {};
    // QLineEdit's clear button is a tool button of its own among the field's children.
    for (const QToolButton* button : findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
        if (!button->isHidden())
            return QRectF(button->geometry());
    return {};
}

void TextField::setSecureTextEntry(bool secure)
{
    setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal);
}

bool TextField::becomeFirstResponder()
{
    if (m_firstResponder)
        return true;
    // The delegate is asked before anything changes, so a refusal leaves flag, cursor and clear
    // button as they were.
    if (m_delegate && !m_delegate->textFieldShouldBeginEditing(this))
        return false;
    // Set before setFocus, because the focus event that follows calls this method again while the
    // flag is still false, and the delegate would be asked twice.
    m_firstResponder = true;
    updateClearButton();
    // Editing goes on at the end of the text, as before it was shown from its start; a tap
    // then puts the cursor where it lands.
    end(false);
    setFocus(Qt::OtherFocusReason);
    if (m_delegate)
        m_delegate->textFieldDidBeginEditing(this);
    return true;
}

bool TextField::resignFirstResponder()
{
    if (!m_firstResponder)
        return true;
    if (m_delegate && !m_delegate->textFieldShouldEndEditing(this))
        return false;
    // Cleared before clearFocus for the same reason: focusOutEvent then finds editing already over
    // and doesn't end it a second time.
    m_firstResponder = false;
    updateClearButton();
    clearFocus();
    // Out of editing a text longer than the field shows its start, where it reads from, not
    // the end where the typing stopped.
    home(false);
    if (m_delegate)
        m_delegate->textFieldDidEndEditing(this);
    return true;
}

QSizeF TextField::sizeThatFits(const QSizeF&) const
{
    // The rounded style keeps the current width and fixes the height at 31; the other styles take
    // Qt's size hint.
    if (m_borderStyle == BorderStyle::RoundedRect)
        return {frame().width(), kRoundedFieldHeight};
    return sizeHint();
}

void TextField::changeLabelSystemGroupName()
{
    setText(QString::fromStdString(StringAdditions::changeLabelSystemGroupName(text().toStdString())));
}

void TextField::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    if (!m_firstResponder)
        becomeFirstResponder();
}

void TextField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Switching to another window takes the focus away but doesn't end editing, so the delegate
    // isn't told and the state is still there on return.
    if (m_firstResponder && event->reason() != Qt::ActiveWindowFocusReason)
        resignFirstResponder();
}

// Works out the edit a key is about to make and lets the delegate veto it. Backspace with the
// cursor at 3 in "abc" is reported as start 2, length 1 and an empty replacement; a printable key
// over a selection reports the selected range and the typed text. Keys that would change nothing,
// such as Backspace at the start, go on without a question.
void TextField::keyPressEvent(QKeyEvent* event)
{
    if (m_delegate) {
        const bool hasSelection = hasSelectedText();
        int start = hasSelection ? selectionStart() : cursorPosition();
        int length = hasSelection ? int(selectedText().size()) : 0;
        QString replacement;
        bool edits = false;
        if (event->key() == Qt::Key_Backspace) {
            if (!hasSelection && start > 0) {
                start -= 1;
                length = 1;
            }
            edits = length > 0;
        } else if (event->key() == Qt::Key_Delete) {
            if (!hasSelection && start < text().size())
                length = 1;
            edits = length > 0;
        } else if (!event->text().isEmpty() && event->text().at(0).isPrint()) {
            replacement = event->text();
            edits = true;
        }
        // Returning here keeps the key from QLineEdit, so the text stays unchanged.
        if (edits && !m_delegate->shouldChangeCharactersInRange(this, start, length, replacement))
            return;
    }
    QLineEdit::keyPressEvent(event);
}
