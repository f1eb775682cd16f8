#pragma once

#include "kit/TextView.h"

#include <QPointer>

class ImageView;
#include "kit/PanGestureRecognizer.h"

// Hears where the keyboard is while the user drags it; points are in window coordinates with
// x 0 and y the keyboard's new top. All optional.
class PQDismissiveTextViewDelegate {
public:
    virtual ~PQDismissiveTextViewDelegate() = default;
    virtual void keyboardDidShow() {}
    virtual void keyboardDidScrollToPoint(const QPointF&) {}
    virtual void keyboardWillBeDismissed() {}
    virtual void keyboardWillSnapBackToPoint(const QPointF&) {}
};

// The chat's text view: it holds the picture thumbnails below the text, and lets the user
// drag the keyboard down with another view's pan (the message table's), telling its keyboard
// delegate where the keyboard goes.
class PQDismissiveTextView : public TextView {
    Q_OBJECT
public:
    static constexpr double kThumbnailStride = 100;
    static constexpr double kThumbnailLeft = 7;
    static constexpr double kLineAdvance = 20;
    static constexpr double kThumbnailTop = 16;
    static constexpr double kDismissSeconds = 0.3;
    static constexpr double kSnapBackSeconds = 0.2;

    explicit PQDismissiveTextView(const QRectF& frame, QWidget* parent = nullptr);
    ~PQDismissiveTextView() override;

    PanGestureRecognizer* dismissivePanGestureRecognizer() const { return m_pan; }
    void setDismissivePanGestureRecognizer(PanGestureRecognizer* recognizer);
    PQDismissiveTextViewDelegate* keyboardDelegate() const { return m_keyboardDelegate; }
    void setKeyboardDelegate(PQDismissiveTextViewDelegate* delegate) { m_keyboardDelegate = delegate; }
    View* keyboard() const { return m_keyboard; }
    double originalKeyboardY() const { return m_originalKeyboardY; }

    // The text's line count for placing thumbnails: the larger of the bubble's estimate and
    // the number of line-separated parts plus one.
    int thumbnailLines() const;
    // Places the thumbnails below the text, two a row, and makes the content tall enough.
    void updateImageViews(const QList<ImageView*>& thumbnails);
    void recalcContentSize(const QList<ImageView*>& thumbnails);

    void handlePanGesture(PanGestureRecognizer* recognizer);

private:
    void keyboardWillShow();
    void keyboardDidShow();
    void keyboardDidHide();
    void moveKeyboardTop(double top);

    QPointer<PanGestureRecognizer> m_pan;
    PQDismissiveTextViewDelegate* m_keyboardDelegate = nullptr;
    QPointer<View> m_keyboard;
    double m_originalKeyboardY = 0;
};
