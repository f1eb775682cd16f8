/*
 * Extends a text view so that a pan on another view can drag the keyboard down, and so that
 * picture thumbnails have room below the text. Keyboard notifications supply the keyboard view and
 * show it again after a drag has hidden it. The pan handler then moves that view between its
 * resting place and the screen's bottom edge, reporting to the keyboard delegate. Thumbnail
 * placing and content height share one line count, so they stay in step.
 */
#include "PQDismissiveTextView.h"

#include "PQBubbleView.h"

#include "kit/ImageView.h"
#include "kit/KeyboardFrameSource.h"
#include "kit/PanGestureRecognizer.h"
#include "kit/Screen.h"

#include <cmath>

PQDismissiveTextView::PQDismissiveTextView(const QRectF& frame, QWidget* parent) : TextView(frame, parent)
{
    setObjectName("inputTextView");
    setEditable(true);
    KeyboardFrameSource& source = KeyboardFrameSource::shared();
    connect(&source, &KeyboardFrameSource::keyboardWillShow, this, [this] { keyboardWillShow(); });
    connect(&source, &KeyboardFrameSource::keyboardDidShow, this, [this] { keyboardDidShow(); });
    connect(&source, &KeyboardFrameSource::keyboardDidHide, this, [this] { keyboardDidHide(); });
}

PQDismissiveTextView::~PQDismissiveTextView()
{
    // The recognizer can outlive this view and its target captures this, so the target must be
    // removed here.
    if (m_pan)
        m_pan->removeTarget(this);
    m_keyboardDelegate = nullptr;
}

void PQDismissiveTextView::setDismissivePanGestureRecognizer(PanGestureRecognizer* recognizer)
{
    // Removing the old target first also covers setting the same recognizer again, which would
    // otherwise add a second handler.
    if (m_pan)
        m_pan->removeTarget(this);
    m_pan = recognizer;
    if (m_pan)
        m_pan->addTarget(this, [this](GestureRecognizer* g) { handlePanGesture(static_cast<PanGestureRecognizer*>(g)); });
}

void PQDismissiveTextView::keyboardWillShow()
{
    if (m_keyboard)
        m_keyboard->setHidden(false);
}

void PQDismissiveTextView::keyboardDidShow()
{
    // Until the first show there is no keyboard view, and handlePanGesture ignores drags.
    m_keyboard = KeyboardFrameSource::shared().keyboardView();
    if (m_keyboard)
        m_keyboard->setHidden(false);
    if (m_keyboardDelegate)
        m_keyboardDelegate->keyboardDidShow();
}

void PQDismissiveTextView::keyboardDidHide()
{
    if (m_keyboard)
        m_keyboard->setHidden(false);
    resignFirstResponder();
}

int PQDismissiveTextView::thumbnailLines() const
{
    const QString current = text();
    // The second count is never below 2, so even empty text places thumbnails at 2 * 20 + 16 = 56.
    // For "a\nb" it gives 3.
    return std::max(PQBubbleView::numberOfLinesForMessage(current), int(current.count('\n')) + 1 + 1);
}

void PQDismissiveTextView::updateImageViews(const QList<ImageView*>& thumbnails)
{
    const double top = thumbnailLines() * kLineAdvance + kThumbnailTop;
    for (int k = 0; k < thumbnails.size(); ++k) {
        ImageView* thumbnail = thumbnails[k];
        const QRectF frame = thumbnail->frame();
        thumbnail->setFrame(QRectF(kThumbnailLeft + kThumbnailStride * (k % 2), top + kThumbnailStride * (k / 2),
                                   frame.width(), frame.height()));
    }
    recalcContentSize(thumbnails);
}

void PQDismissiveTextView::recalcContentSize(const QList<ImageView*>& thumbnails)
{
    // With no thumbnails the content size is left as it was.
    if (thumbnails.isEmpty())
        return;
    // Three thumbnails below empty text take 2 rows: 100 * 2 + 40 + 16 = 256 points.
    const double rows = std::ceil(thumbnails.size() / 2.0);
    setContentSize(QSizeF(contentSize().width(), kThumbnailStride * rows + thumbnailLines() * kLineAdvance + kThumbnailTop));
}

void PQDismissiveTextView::moveKeyboardTop(double top)
{
    const QRectF frame = m_keyboard->frame();
    m_keyboard->setFrame(QRectF(0, top, frame.width(), frame.height()));
}

void PQDismissiveTextView::handlePanGesture(PanGestureRecognizer* recognizer)
{
    if (!m_keyboard || m_keyboard->isHidden())
        return;
    const double screenHeight = Screen::height();
    const QPointF finger = recognizer->locationInWindow();
    const double keyboardTop = m_keyboard->frame().top();
    switch (recognizer->state()) {
    case GestureRecognizer::State::Began:
        m_originalKeyboardY = keyboardTop;
        break;
    case GestureRecognizer::State::Ended:
        // Dismissal needs both a downward movement at release and a keyboard already below its
        // resting place; otherwise it goes back.
        if (recognizer->velocity().y() > 0 && keyboardTop > m_originalKeyboardY) {
            // Slides off the screen; then the keyboard goes and waits at its place for next time.
            moveKeyboardTop(screenHeight);
            if (m_keyboardDelegate)
                m_keyboardDelegate->keyboardWillBeDismissed();
            // Hidden before it is moved back, so that it does not flash at its old place.
            m_keyboard->setHidden(true);
            moveKeyboardTop(m_originalKeyboardY);
            resignFirstResponder();
        } else {
            if (m_keyboardDelegate)
                m_keyboardDelegate->keyboardWillSnapBackToPoint(QPointF(0, m_originalKeyboardY));
            moveKeyboardTop(m_originalKeyboardY);
        }
        break;
    default: {
        // A finger still above a resting keyboard moves nothing; the drag takes hold once it
        // crosses the top edge.
        if (finger.y() <= keyboardTop && keyboardTop == m_originalKeyboardY)
            return;
        // Keeps the top between the resting place and the screen's bottom. With a rest of 400, a
        // finger at 450 gives 450 and one at 380 gives 400.
        const double top = std::min(screenHeight, std::max(finger.y(), m_originalKeyboardY));
        moveKeyboardTop(top);
        if (m_keyboardDelegate)
            m_keyboardDelegate->keyboardDidScrollToPoint(QPointF(0, top));
        break;
    }
    }
}
