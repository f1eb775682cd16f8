#pragma once

#include "Image.h"
#include "View.h"

// A view filled with a picture repeated from its top left corner: a patterned background.
class PatternView : public View {
    Q_OBJECT
public:
    PatternView(const Image& pattern, const QRectF& frame, QWidget* parent = nullptr);

    const Image& pattern() const { return m_pattern; }

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;

private:
    Image m_pattern;
};
