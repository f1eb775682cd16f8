#pragma once

#include "View.h"

#include <functional>

class Button;

// The platform's toolbar in its black, translucent style: a bordered item at each end, the
// flexible space between them. Items tint white.
class Toolbar : public View {
    Q_OBJECT
public:
    static constexpr double kHeight = 44;
    static constexpr double kItemFontSize = 13;

    explicit Toolbar(const QRectF& frame, QWidget* parent = nullptr);

    // A bordered item at the left or the right end, calling the action when tapped.
    Button* setLeftItem(const QString& title, std::function<void()> action);
    Button* setRightItem(const QString& title, std::function<void()> action);
    Button* leftItem() const { return m_left; }
    Button* rightItem() const { return m_right; }

    void layoutSubviews() override;

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;

private:
    Button* makeItem(Button*& slot, const QString& title, std::function<void()> action, const char* name);

    Button* m_left = nullptr;
    Button* m_right = nullptr;
};
