#include "GroupButtonBadge.h"

#include "kit/Button.h"
#include "kit/ImageView.h"

#include <QEvent>

GroupButtonBadge::GroupButtonBadge(const Image& picture, Button* button)
    : QObject(button), m_button(button), m_view(new ImageView(picture))
{
    m_view->setObjectName("errImgv");
    m_view->setUserInteractionEnabled(false);
    View::setViewHidden(m_view, true);
    m_button->installEventFilter(this);
    follow();
}

GroupButtonBadge::~GroupButtonBadge()
{
    // Beside the button, the badge is not among the widgets freed with it.
    delete m_view.data();
}

void GroupButtonBadge::setShown(bool shown)
{
    m_shown = shown;
    follow();
}

bool GroupButtonBadge::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_button) {
        switch (event->type()) {
        case QEvent::ParentChange:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            follow();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void GroupButtonBadge::follow()
{
    if (!m_view)
        return;
    // A button off the bar (another screen's items stand there) keeps the badge inside itself,
    // out of sight with it.
    QWidget* holder = m_button->parentWidget() ? m_button->parentWidget() : static_cast<QWidget*>(m_button);
    const QRectF frame = holder == m_button ? kFrame : kFrame.translated(View::frameOf(m_button).topLeft());
    View::setFrameOf(m_view, frame);
    if (m_view->parentWidget() != holder)
        View::addSubview(holder, m_view);
    View::setViewHidden(m_view, !m_shown || m_button->isHidden());
    if (!m_view->isHidden())
        m_view->raise();
}
