/*
 * Holds a plain-text QTextEdit on a scroll view's content plane, as tall as its text, so that the
 * plane does the scrolling and the editor's own scroll bars stay off. A change of text, font or
 * inset runs layoutEditor() first and sets the content size after it, because the height depends
 * on the wrap width. Editing starts and ends by direct calls or through the event filter, and
 * m_firstResponder keeps the two routes from telling the delegate twice.
 */
#include "TextView.h"

#include "Fonts.h"

#include <QAbstractTextDocumentLayout>
#include <QFocusEvent>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

namespace {
constexpr double kMinimumIndicatorLength = 20;
const QColor kIndicatorColor(0, 0, 0, 90);
}  // namespace

TextView::TextView(const QRectF& frame, QWidget* parent)
    : ScrollView(frame, parent), m_editor(new QTextEdit(contentContainer())), m_indicator(new View(this))
{
    // Over the moving plane, not on it.
    m_indicator->setObjectName("scrollIndicator");
    m_indicator->setBackgroundColor(kIndicatorColor);
    m_indicator->setUserInteractionEnabled(false);
    m_indicator->setHidden(true);
    m_editor->setObjectName("textViewEditor");
    m_editor->setAcceptRichText(false);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->setLineWrapMode(QTextEdit::WidgetWidth);
    // Without a margin of its own the document's height is the text's alone, and m_textInset is
    // the whole room around it.
    m_editor->document()->setDocumentMargin(0);
    m_editor->setStyleSheet("QTextEdit { background: transparent; }");
    m_editor->setFont(Fonts::systemFont(16));
    // Both are watched: focus events come to the editor, mouse presses to its viewport.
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
    // The textChanged signal comes during this call, so the flag has to be up before it and down
    // after.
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
    // A new style sheet replaces the old one, so the transparent background is repeated. HexArgb
    // keeps the alpha: black at alpha 128 becomes #80000000.
    m_editor->setStyleSheet(QString("QTextEdit { background: transparent; color: %1; }").arg(color.name(QColor::HexArgb)));
}

bool TextView::isEditable() const
{
    return !m_editor->isReadOnly();
}

void TextView::setEditable(bool editable)
{
    // This goes first because updateInteraction() reads the state back through isEditable().
    m_editor->setReadOnly(!editable);
    updateInteraction();
}

void TextView::setSelectable(bool selectable)
{
    m_selectable = selectable;
    updateInteraction();
}

void TextView::updateInteraction()
{
    // A reader's text takes no touches at all: they reach the scroll view, which moves it.
    const bool reader = !isEditable() && !m_selectable;
    // Read-only is part of these flags: of the three sets, the editor's alone has the editable
    // bit, so isEditable() answers the same after this call.
    m_editor->setTextInteractionFlags(reader ? Qt::NoTextInteraction
                                             : isEditable() ? Qt::TextEditorInteraction
                                                            : Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_editor->setAttribute(Qt::WA_TransparentForMouseEvents, reader);
    m_editor->viewport()->setAttribute(Qt::WA_TransparentForMouseEvents, reader);
    m_editor->setFocusPolicy(reader ? Qt::NoFocus : Qt::StrongFocus);
}

void TextView::setTextContainerInset(const QMarginsF& inset)
{
    m_textInset = inset;
    layoutEditor();
    setContentSize(QSizeF(width(), textContentHeight()));
}

double TextView::textContentHeight() const
{
    // The measure holds for the wrap width layoutEditor() set last. A text 37.2 high with the
    // default insets gives 38 + 8 + 8 = 54.
    const double textHeight = std::ceil(m_editor->document()->documentLayout()->documentSize().height());
    return textHeight + m_textInset.top() + m_textInset.bottom();
}

void TextView::addHostedView(QWidget* view)
{
    view->setParent(contentContainer());
    // setParent() hides a widget, hence show(); raise() puts it above the editor, its sibling.
    view->show();
    view->raise();
}

bool TextView::becomeFirstResponder()
{
    if (m_firstResponder)
        return true;
    // Set before setFocus(): the FocusIn that follows passes through eventFilter(), which would
    // otherwise call in here again and tell the delegate twice.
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
    // Cleared before clearFocus(), so the FocusOut finds nothing left to resign.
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
    contentMoved();
}

QRectF TextView::indicatorFrame() const
{
    const double visible = height();
    const double total = contentSize().height();
    if (total <= visible || visible <= 0)
        return {};
    const double track = visible - 2 * kIndicatorMargin;
    const double length = std::max(kMinimumIndicatorLength, track * visible / total);
    // The early return above keeps the divisor positive, and the clamp keeps the indicator on its
    // track when the offset is past either end. A view 200 high over 800 of content at offset 300
    // has track 196, length 49 and progress 0.5, so the top is 2 + 0.5 * 147 = 75.5.
    const double progress = std::clamp(contentOffset().y() / (total - visible), 0.0, 1.0);
    return QRectF(width() - kIndicatorMargin - kIndicatorWidth, kIndicatorMargin + progress * (track - length),
                  kIndicatorWidth, length);
}

void TextView::contentMoved()
{
    const QRectF indicator = indicatorFrame();
    m_indicator->setHidden(indicator.isEmpty());
    if (!indicator.isEmpty()) {
        m_indicator->setFrame(indicator);
        m_indicator->raise();
    }
}

bool TextView::eventFilter(QObject* watched, QEvent* event)
{
    // A touch on the text makes the view first responder, whether or not its window is active.
    if (watched == m_editor->viewport() && event->type() == QEvent::MouseButtonPress && !m_firstResponder &&
        isEditable())
        becomeFirstResponder();
    // Focus lost because the window was deactivated does not end the editing; a loss for another
    // reason does.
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
    // The delegate is told last, so that a larger content size it sets is not overwritten by the
    // text's own.
    if (!m_settingText && m_delegate)
        m_delegate->textViewDidChange(this);
}

void TextView::layoutEditor()
{
    // The editor is as tall as its text, so the content plane scrolls it with what is hosted.
    const double textWidth = std::max(0.0, double(width()) - m_textInset.left() - m_textInset.right());
    // Wrap first, then measure. A view 320 wide with the default side insets wraps at 310.
    m_editor->document()->setTextWidth(textWidth);
    const double textHeight = std::ceil(m_editor->document()->documentLayout()->documentSize().height());
    m_editor->setGeometry(QRect(int(m_textInset.left()), int(m_textInset.top()), int(textWidth),
                                int(std::max(textHeight, 1.0))));
}
