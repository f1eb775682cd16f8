/*
 * Shows pictures on black in a sideways pager, one zoomable page each, with a counter, a back
 * button and a delete button. The pages and image views are parallel to the picture list, sharing
 * its indices, so a deletion rebuilds them all. The current index drives the counter and the
 * pager's offset and changes when scrolling comes to rest or a picture is deleted. Leaving goes
 * through back(), which dismisses the screen and hands the remaining pictures to the delegate.
 */
#include "WZPhotoBrowserVC.h"

#include "FeedbackPictureImage.h"
#include "PhotoPageView.h"

#include "kit/Animations.h"
#include "kit/Button.h"
#include "kit/Fonts.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/Screen.h"
#include "util/MainQueue.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

WZPhotoBrowserVC::WZPhotoBrowserVC(const FeedbackPictures& pictures, QObject* parent)
    : ViewController(parent), m_pictures(pictures)
{
    setObjectName("photoBrowser");
}

WZPhotoBrowserVC::~WZPhotoBrowserVC() = default;

void WZPhotoBrowserVC::setDelegate(WZPhotoBrowserVCDelegate* delegate)
{
    m_delegate = delegate;
    // A delegate that is a QObject is watched through the guard. The flag records that it was one,
    // so that back() can tell a destroyed delegate from one that was never a QObject. The latter
    // cannot be watched and has to stay alive as long as it is set.
    m_delegateGuard = dynamic_cast<QObject*>(delegate);
    m_delegateIsObject = m_delegateGuard != nullptr;
}

QString WZPhotoBrowserVC::counterText() const
{
    return QString("%1/%2").arg(m_currentIndex + 1).arg(m_pictures.size());
}

void WZPhotoBrowserVC::viewDidLoad()
{
    View* root = view();
    root->setBackgroundColor(Qt::black);
    m_lastPageOffset = 0;

    m_pager = new ScrollView(root->bounds(), root);
    m_pager->setObjectName("photoPager");
    m_pager->setPagingEnabled(true);
    m_pager->setDelegate(this);
    // The content gets its width before the offset is set, so there is a page to scroll to. Index
    // 2 in a view 320 wide starts at 640.
    updateContentSize();
    m_pager->setContentOffset(QPointF(root->width() * m_currentIndex, 0));
    initImageViews();

    // The bars are created after the pager and so lie above it.
    m_topBar = new ImageView(Image::named("topBack.png"), root);
    m_topBar->setObjectName("photoTopBar");
    m_topBar->setUserInteractionEnabled(true);
    m_topBar->setFrame(QRectF(0, Screen::isIos7OrLater() ? 20 : 0, 320, 44));
    m_backButton = new Button(QRectF(0, 0, 60, 44), m_topBar);
    m_backButton->setObjectName("photoBackButton");
    m_backButton->setImage(Image::named("backButton.png"));
    m_backButton->setImage(Image::named("backButtonSt.png"), Control::Highlighted);
    m_backButton->addTarget(Control::TouchUpInside, [this](Control*) { back(); });
    auto* arrow = new ImageView(Image::named("backImage.png"), m_topBar);
    arrow->setFrame(QRectF(25, 14, 18, 15));
    arrow->setUserInteractionEnabled(false);
    m_counter = new Label(QRectF(100, 5, 120, 34), m_topBar);
    m_counter->setObjectName("photoCounter");
    m_counter->setTextAlignment(Qt::AlignHCenter);
    m_counter->setTextColor(Qt::white);
    m_counter->setFont(Fonts::boldSystemFont(18));
    m_counter->setText(counterText());

    m_bottomBar = new ImageView(Image::named("topBack.png"), root);
    m_bottomBar->setObjectName("photoBottomBar");
    m_bottomBar->setUserInteractionEnabled(true);
    m_bottomBar->setFrame(QRectF(0, Screen::height() - 64, 320, 44));
    m_deleteButton = new Button(QRectF(144, 6, 36, 31), m_bottomBar);
    m_deleteButton->setObjectName("photoDeleteButton");
    m_deleteButton->setImage(Image::named("delete"));
    m_deleteButton->addTarget(Control::TouchUpInside, [this](Control*) { delButtonAction(); });
    if (!m_showBottomBar) {
        m_bottomBar->setAlpha(0);
        m_bottomBar->setHidden(true);  // fully transparent: neither seen nor touched
    }
}

void WZPhotoBrowserVC::updateContentSize()
{
    const QSizeF size = view()->bounds().size();
    m_pager->setContentSize(QSizeF(size.width() * double(m_pictures.size()), size.height()));
}

void WZPhotoBrowserVC::initImageViews()
{
    // The image views sit inside the pages and are deleted with them, so their list only needs
    // clearing.
    for (PhotoPageView* page : m_pages)
        delete page;
    m_pages.clear();
    m_imageViews.clear();
    const double height = view()->height();
    for (std::size_t i = 0; i < m_pictures.size(); ++i) {
        // Pages are spaced by kPageStride, while the pager's offset is counted in view widths; the
        // two must agree for page i to show at index i.
        auto* page = new PhotoPageView(QRectF(5 + kPageStride * double(i), 0, kPageWidth, height));
        page->setTag(int(i) + 1);
        page->setZoomRange(1, kMaximumZoom);
        auto* imageView = new ImageView();
        imageView->setTag(int(i) + 1);
        imageView->setUserInteractionEnabled(true);
        page->addSubview(imageView);
        m_pager->addSubview(page);
        m_pages.push_back(page);
        m_imageViews.push_back(imageView);
        const FeedbackPicture& picture = m_pictures[i];
        // A picture held as an image is used directly. An address, or a null image, goes through
        // FeedbackPictureImage, whose result is shown until the callback arrives. By then pictures
        // may have been deleted, so the callback checks the index and reads the list anew, which
        // keeps page and picture matched.
        const QImage image = std::holds_alternative<QImage>(picture) && !std::get<QImage>(picture).isNull()
                                 ? std::get<QImage>(picture)
                                 : FeedbackPictureImage::imageOf(picture, 0, this, [this, i] {
                                       // The kept picture was read: shown in place of the placeholder.
                                       if (i < m_imageViews.size() && i < m_pictures.size())
                                           imageViewSetBigImage(FeedbackPictureImage::imageOf(m_pictures[i]).pixmap().toImage(), int(i));
                                   }).pixmap().toImage();
        if (!image.isNull())
            imageViewSetBigImage(image, int(i));
    }
}

QImage WZPhotoBrowserVC::imageFitScreen(const QImage& image)
{
    const double height = view()->height();
    QImage page(QSizeF(kPageWidth, height).toSize(), QImage::Format_RGB32);
    page.fill(Qt::black);
    if (image.isNull())
        return page;
    // The smaller ratio lets the whole picture fit, and small pictures are enlarged too. On a page
    // of 300 by 480 a picture of 600 by 480 gets min(0.5, 1) = 0.5, becomes 300 by 240 and is
    // drawn 120 from the top.
    const double factor = std::min(kPageWidth / image.width(), height / image.height());
    const QSizeF scaled(image.width() * factor, image.height() * factor);
    QPainter painter(&page);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF((kPageWidth - scaled.width()) / 2, (height - scaled.height()) / 2), scaled), image);
    return page;
}

// The index is not checked here, so callers must pass one that has an image view.
void WZPhotoBrowserVC::imageViewSetBigImage(const QImage& image, int index)
{
    const QImage fitted = imageFitScreen(image);
    ImageView* imageView = m_imageViews[std::size_t(index)];
    imageView->setImage(Image(QPixmap::fromImage(fitted)));
    const double height = view()->height();
    // The fitted image already has the size of the page, so these offsets only take up rounding.
    imageView->setFrame(QRectF((kPageWidth - fitted.width()) / 2, (height - fitted.height()) / 2, fitted.width(),
                               fitted.height()));
}

void WZPhotoBrowserVC::updateCounter()
{
    if (m_counter)
        m_counter->setText(counterText());
}

void WZPhotoBrowserVC::scrollViewDidEndDecelerating(ScrollView* scrollView)
{
    if (scrollView != m_pager)
        return;
    const double width = view()->width();
    // The fraction is dropped: in a view 320 wide, offset 640 gives page 2 and 600 gives page 1.
    const int index = int(std::fabs(m_pager->contentOffset().x() / width));
    // Coming to rest on the same page keeps its zoom.
    if (index == m_currentIndex)
        return;
    m_currentIndex = index;
    // The update runs later from the queue, when the browser may be gone, hence the guarded
    // pointer.
    MainQueue::async([self = QPointer(this)] {
        if (self)
            self->updateCounter();
    });
    // Puts the pager exactly on the page's start.
    m_pager->setContentOffset(QPointF(index * width, m_pager->contentOffset().y()));
    if (m_pager->contentOffset().x() != m_lastPageOffset) {
        m_lastPageOffset = m_pager->contentOffset().x();
        for (PhotoPageView* page : m_pages)
            page->setZoomScale(1);
    }
}

void WZPhotoBrowserVC::delButtonAction()
{
    if (m_pictures.empty())
        return;
    // The index is held to the last picture, so the erase stays within the list.
    m_pictures.erase(m_pictures.begin() + std::min<std::ptrdiff_t>(m_currentIndex, std::ptrdiff_t(m_pictures.size()) - 1));
    initImageViews();
    updateContentSize();
    // After a deletion in the middle the index stays and the next picture moves into view.
    // Deleting the last of three leaves two, so index 2 becomes 1.
    if (m_currentIndex >= int(m_pictures.size()))
        m_currentIndex = std::max(0, int(m_pictures.size()) - 1);
    updateCounter();
    // The page shown follows the current picture, also after the last one was deleted.
    m_pager->setContentOffset(QPointF(view()->width() * m_currentIndex, 0));
    m_lastPageOffset = m_pager->contentOffset().x();
    if (m_pictures.empty()) {
        m_showBottomBar = false;
        // The fade has to start before back() is called, because back() waits for it only if it is
        // already running.
        fadeOutBottomBar();
        back();
    }
}

void WZPhotoBrowserVC::fadeOutBottomBar()
{
    View* bar = m_bottomBar;
    // Nothing more to delete: the bar takes no touch while it goes.
    bar->setUserInteractionEnabled(false);
    // With animations off no fade object is made, so back() dismisses at once.
    if (!Animations::enabled()) {
        bar->setAlpha(0);
        bar->setHidden(true);
        return;
    }
    auto* fade = new QVariantAnimation(bar);
    fade->setObjectName("bottomBarFade");
    fade->setStartValue(bar->alpha());
    fade->setEndValue(0.0);
    fade->setDuration(int(kBottomBarFade.count()));
    // The bar is the context of both connections, so neither runs once it has been destroyed.
    connect(fade, &QVariantAnimation::valueChanged, bar, [bar](const QVariant& alpha) { bar->setAlpha(alpha.toDouble()); });
    connect(fade, &QVariantAnimation::finished, bar, [bar] { bar->setHidden(true); });
    m_bottomBarFade = fade;
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void WZPhotoBrowserVC::back()
{
    // A tap on the back button during the fade would otherwise dismiss the screen a second time.
    if (m_closing)
        return;
    m_closing = true;
    // The pictures and the delegate are taken into locals before the dismissal starts.
    const FeedbackPictures remaining = m_pictures;
    WZPhotoBrowserVCDelegate* delegate = m_delegateIsObject && !m_delegateGuard ? nullptr : m_delegate;
    if (m_bottomBarFade) {
        // The screen leaves once its bar's fade has been seen, so the fade is not cut short.
        connect(m_bottomBarFade, &QVariantAnimation::finished, this, [this] { dismissViewController(true); });
    } else {
        dismissViewController(true);
    }
    // The delegate is told at once, even while the fade still delays the dismissal, and also when
    // nothing was deleted.
    if (delegate)
        delegate->photoBrowserVCImageArrayAfterDel(this, remaining);
}
