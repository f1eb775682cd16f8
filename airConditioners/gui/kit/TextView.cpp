#include "TextView.h"

#include "Fonts.h"

#include <QAbstractTextDocumentLayout>
#include <QFocusEvent>
#include <QTextEdit>

#include <cmath>

TextView::TextView(const QRectF& frame, QWidget* parent) : ScrollView(frame, parent), m_editor(new QTextEdit(contentContainer()))
{
    m_editor->setObjectName("textViewEditor");
    m_editor->setAcceptRichText(false);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->setLineWrapMode(QTextEdit::WidgetWidth);
    m_editor->document()->setDocumentMargin(0);
    m_editor->setStyleSheet("QTextEdit { background: transparent; }");
    m_editor->setFont(Fonts::systemFont(16));
    m_editor->installEventFilter(this);
    m_editor->viewport()->installEventFilter(this);
    connect(m_editor, &QTextEdit::textChanged, this, [this] { textChanged(); });
    setTextColor(Qt::black);
    layoutEditor();
    setContentSize(QSizeF(width(), textContentHeight()));
}

QString TextView::text() const
{
    return m_editor->toPlainText();
}

void TextView::setText(const QString& text)
{
    if (text == m_editor->toPlainText())
        return;
    m_settingText = true;  // a text set by code is no user edit: the delegate is not told
    m_editor->setPlainText(text);
    m_settingText = false;
    layoutEditor();
    setContentSize(QSizeF(width(), textContentHeight()));
}

QFont TextView::font() const
{
    return m_editor->font();
}

void TextView::setFont(const QFont& font)
{
    m_editor->setFont(font);
    m_editor->document()->setDefaultFont(font);
    layoutEditor();
    setContentSize(QSizeF(width(), textContentHeight()));
}

void TextView::setTextColor(const QColor& color)
{
    m_textColor = color;
    QPalette palette = m_editor->palette();
    palette.setColor(QPalette::Text, color);
    m_editor->setPalette(palette);
    m_editor->setStyleSheet(QString("QTextEdit { background: transparent; color: %1; }").arg(color.name(QColor::HexArgb)));
}

bool TextView::isEditable() const
{
    return !m_editor->isReadOnly();
}

void TextView::setEditable(bool editable)
{
    m_editor->setReadOnly(!editable);
}

double TextView::textContentHeight() const
{
    const double textHeight = std::ceil(m_editor->document()->documentLayout()->documentSize().height());
    return textHeight + 2 * kTextInset;
}

void TextView::addHostedView(QWidget* view)
{
    view->setParent(contentContainer());
    view->show();
    view->raise();
}

bool TextView::becomeFirstResponder()
{
    if (m_firstResponder)
        return true;
    m_firstResponder = true;
    m_editor->setFocus(Qt::OtherFocusReason);
    if (m_delegate)
        m_delegate->textViewDidBeginEditing(this);
    return true;
}

bool TextView::resignFirstResponder()
{
    if (!m_firstResponder)
        return true;
    m_firstResponder = false;
    m_editor->clearFocus();
    if (m_delegate)
        m_delegate->textViewDidEndEditing(this);
    return true;
}

void TextView::resizeEvent(QResizeEvent* event)
{
    ScrollView::resizeEvent(event);
    layoutEditor();
}

bool TextView::eventFilter(QObject* watched, QEvent* event)
{
    // A touch on the text makes the view first responder, whether or not its window is active.
    if (watched == m_editor->viewport() && event->type() == QEvent::MouseButtonPress && !m_firstResponder &&
        isEditable())
        becomeFirstResponder();
    if (watched == m_editor) {
        if (event->type() == QEvent::FocusIn && !m_firstResponder)
            becomeFirstResponder();
        else if (event->type() == QEvent::FocusOut && m_firstResponder &&
                 static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason)
            resignFirstResponder();
    }
    return ScrollView::eventFilter(watched, event);
}

void TextView::textChanged()
{
    layoutEditor();
    setContentSize(QSizeF(width(), textContentHeight()));
    if (!m_settingText && m_delegate)
        m_delegate->textViewDidChange(this);
}

void TextView::layoutEditor()
{
    // The editor is as tall as its text, so the content plane scrolls it with what is hosted.
    m_editor->document()->setTextWidth(std::max(0.0, double(width()) - 10));
    const double textHeight = std::ceil(m_editor->document()->documentLayout()->documentSize().height());
    m_editor->setGeometry(QRect(5, int(kTextInset), std::max(0, width() - 10), int(std::max(textHeight, 1.0))));
}
