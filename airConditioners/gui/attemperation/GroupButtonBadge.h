#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>

class Button;
class ImageView;
class Image;

// The alarm count's picture over the top-left corner of the bar's group button, reaching
// outside the button. Qt cuts every widget to its parent's bounds, so the badge cannot be a
// child of the button: it lies beside it, in the button's own parent (the navigation bar), and
// follows the button there: where it stands, whether it shows, which view holds it.
class GroupButtonBadge : public QObject {
    Q_OBJECT
public:
    // Where the badge stands, in the button's coordinates.
    static constexpr QRectF kFrame{-8, -8, 32, 31};

    // Made with the button and freed with it (a child of it), with the badge's view.
    GroupButtonBadge(const Image& picture, Button* button);
    ~GroupButtonBadge() override;
    GroupButtonBadge(const GroupButtonBadge&) = delete;
    GroupButtonBadge& operator=(const GroupButtonBadge&) = delete;

    ImageView* view() const { return m_view; }
    // Whether the badge is wanted; it shows only while the button shows too.
    void setShown(bool shown);
    bool isShown() const { return m_shown; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();

    Button* m_button;
    QPointer<ImageView> m_view;
    bool m_shown = false;
};
