/*
 * Keeps one label as the button's title and fits the button's width to its text. setTitle() works
 * on whichever label is current, the one built here or one put in by setTitleText().
 */
#include "TextButton.h"

#include "kit/Fonts.h"
#include "kit/Label.h"

namespace {
constexpr double kTitleFontSize = 12;
const QColor kTitleColor(118, 118, 118);
}

TextButton::TextButton(const QRectF& frame, QWidget* parent) : Button(frame, parent)
{
    setupView();
}

void TextButton::setupView()
{
    m_titleText = new Label(bounds(), this);
    m_titleText->setObjectName("titleText");
    m_titleText->setNumberOfLines(2);
    m_titleText->setFont(Fonts::boldSystemFont(kTitleFontSize));
    m_titleText->setTextColor(kTitleColor);
}

void TextButton::setTitleText(Label* label)
{
    // Without this check, the current label passed in again would be deleted and then kept.
    if (label == m_titleText)
        return;
    delete m_titleText;
    m_titleText = label;
    if (label)
        addSubview(label);
}

void TextButton::setTitle(const QString& text, const QSizeF& size)
{
    m_titleText->setFrame(QRectF(QPointF(0, 0), size));
    m_titleText->setText(text);
    const QSizeF fitted = m_titleText->sizeThatFits(size);
    // Only the width shrinks: text 60 wide in a size of 100 by 40 gives a label and button of 60
    // by 40.
    m_titleText->setFrame(QRectF(0, 0, std::min(fitted.width(), size.width()), size.height()));
    setFrame(QRectF(frame().topLeft(), m_titleText->frame().size()));
}
