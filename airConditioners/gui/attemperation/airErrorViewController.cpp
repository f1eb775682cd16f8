/*
 * Builds a page the size of the control page that shows one centred alarm picture over a
 * transparent background; it keeps no state, and the picture is held only while the page is shown.
 */
#include "airErrorViewController.h"

#include "ControlUi.h"

#include "kit/ImageView.h"

airErrorViewController::airErrorViewController(QObject* parent) : ViewController(parent)
{
    setObjectName("airErrorViewController");
}

void airErrorViewController::viewDidLoad()
{
    View* root = view();
    root->setObjectName("airErrorView");
    const QRectF frame(0, 0, ControlUi::kPageWidth, ControlUi::pageHeight());
    root->setFrame(frame);
    root->setBackgroundColor(Qt::transparent);
    auto* picture = new ImageView(Image::named("air_alarm_bg"), root);
    picture->setObjectName("airErrorPicture");
    picture->setHoldsImageOnlyWhileShown(true);
    picture->setFrame(frame);
    picture->setContentMode(ImageView::ContentMode::Center);
}
