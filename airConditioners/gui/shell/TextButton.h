#pragma once

#include "kit/Button.h"

class Label;

// A button whose title is a bold label of up to two lines.
class TextButton : public Button {
    Q_OBJECT
public:
    explicit TextButton(const QRectF& frame, QWidget* parent = nullptr);

    Label* titleText() const { return m_titleText; }
    void setTitleText(Label* label);
    // Lays the title out for the size, then takes the label's fitted size as its own.
    void setTitle(const QString& text, const QSizeF& size);
    using Button::setTitle;

private:
    void setupView();

    Label* m_titleText = nullptr;
};
