#pragma once

#include "Image.h"
#include "NavigationItem.h"
#include "View.h"

#include <QPointer>

class Label;

// The bar at the top of a navigation controller: the visible screen's title (or title view)
// in the middle, its bar items at the sides, drawn on the bar's background picture.
class NavigationBar : public View {
    Q_OBJECT
public:
    static constexpr double kHeight = 44;
    // The platform's margin for bar items: a -10 fixed space leaves a custom item 6 points in.
    static constexpr double kSideMargin = 16;
    // A plain title is centred in this width, and kept this far from the side items.
    static constexpr double kTitleWidth = 200;
    static constexpr double kTitleGap = 6;
    // A title moved between the side items shrinks to fit there, down to this font size.
    static constexpr double kTitleMinimumFontSize = 12;
    // Below this size a title of several words takes two lines of this size instead.
    static constexpr double kReadableTitleSize = 16;
    static constexpr double kTwoLineTitleSize = 15;

    explicit NavigationBar(QWidget* parent = nullptr);
    ~NavigationBar() override;

    void setBackgroundImage(const Image& image);
    const Image& backgroundImage() const { return m_background; }
    // Shows the item; the back button (may be nullptr) stands in for missing left items.
    void showItem(NavigationItem* item, QWidget* backButton);
    NavigationItem* item() const { return m_item; }
    QWidget* backButton() const { return m_backButton; }
    // The label that shows a plain title.
    Label* titleLabel() const { return m_titleLabel; }
    void layoutSubviews() override;

    // A title label in the room it has: one line at its own font, shrunk a little, or two
    // lines of a readable size when shrinking would make it tiny. Title views that hold a
    // label of their own fit it by the same rule.
    static void fitTitleLabel(Label* label, double roomWidth);

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;

private:
    // Back to the font and the single line the screen gave the label.
    static void restoreOwnFont(Label* label);

private:
    void takeViews();
    // Where a title goes, given its frame centred on the bar, the width of what it shows and
    // where the left items end and the right ones start; `moved` tells whether it left the centre.
    QRectF titleFrame(const QRectF& centred, double contentWidth, double itemsLeftEnd, double itemsRightStart,
                      bool* moved) const;

    Image m_background;
    QPointer<NavigationItem> m_item;
    QPointer<QWidget> m_backButton;
    Label* m_titleLabel;
};
