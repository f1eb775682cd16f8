/*
 * Puts up one picture when the view loads, then at each appearance sets the overlay's title and
 * takes both bar buttons off the visible controller.
 */
#include "securityViewController.h"

#include "WaitOverlay.h"

#include "kit/ImageView.h"
#include "kit/NavigationController.h"
#include "kit/NavigationItem.h"
#include "kit/View.h"

securityViewController::securityViewController(WaitOverlay* appOverlay, QObject* parent)
    : ViewController(parent), m_appOverlay(appOverlay)
{
}

void securityViewController::viewDidLoad()
{
    auto* picture = new ImageView(Image::named("security.png"), view());
    picture->setObjectName("securityPicture");
    picture->setFrame(QRectF(0, 0, 320, 420));
}

void securityViewController::viewWillAppear(bool)
{
    if (m_appOverlay)
        m_appOverlay->setNavtionTitle(QString::fromUtf8("安防监控"));
    NavigationController* navigation = navigationController();
    // The buttons are cleared on whichever controller the navigation shows, which need not be this
    // one; without a navigation controller nothing is touched.
    if (ViewController* visible = navigation ? navigation->visibleViewController() : nullptr) {
        visible->navigationItem()->setLeftBarButtonItem(nullptr);
        visible->navigationItem()->setRightBarButtonItem(nullptr);
    }
}
