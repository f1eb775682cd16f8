/*
 * Builds a page of two stacked pictures on a clear root view, all three sharing one page-sized
 * frame. It holds no status and does no work after loading.
 */
#include "offlineViewController.h"

#include "ControlUi.h"

#include "kit/ImageView.h"

offlineViewController::offlineViewController(QObject* parent) : ViewController(parent)
{
    setObjectName("offlineViewController");
}

void offlineViewController::viewDidLoad()
{
    View* root = view();
    root->setObjectName("offlineView");
    root->setBackgroundColor(Qt::transparent);
    // The height is read once, at load; unlike the page without groups, this one does not lay
    // itself out again on appearing.
    const QRectF frame(0, 0, ControlUi::kPageWidth, ControlUi::pageHeight());
    root->setFrame(frame);
    m_remoteAirBg = new ImageView(Image::named("remoteAirBgN"), root);
    m_remoteAirBg->setObjectName("remoteAirBg");
    m_remoteAirBg->setHoldsImageOnlyWhileShown(true);
    m_remoteAirBg->setFrame(frame);
    m_remoteAirBg->setClipsToBounds(true);
    m_remoteAirBg->setContentMode(ImageView::ContentMode::ScaleAspectFit);
    m_layberView = new ImageView(Image::named("offline_unit"), root);
    m_layberView->setObjectName("layberView");
    m_layberView->setFrame(frame);
    m_layberView->setContentMode(ImageView::ContentMode::Center);
}
