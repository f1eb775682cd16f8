/*
 * Runs the chat's input bar, from picking a picture to showing, browsing and deleting the picked
 * ones. A picked file is decoded and shrunk on a worker, then handed to the main queue, where it
 * joins the picture list. Each change of the list leads to setupImageViews, which rebuilds the
 * thumbnails, has the text view place them, and then resizes the bar from the resulting content
 * height. The photo browser gets the pictures in list order and returns those that remain, which
 * feed the same rebuild.
 */
#include "PQMessageInputView.h"

#include "PQBubbleView.h"
#include "PQDismissiveTextView.h"
#include "PQMessagesView.h"
#include "shell/PictureLoader.h"

#include "shell/QtTranslations.h"
#include "kit/ActionSheet.h"
#include "kit/Button.h"
#include "kit/ImagePickerController.h"
#include "kit/TapGestureRecognizer.h"
#include "kit/ViewController.h"
#include "kit/Window.h"
#include "util/GlobalQueue.h"
#include "util/Log.h"
#include "util/MainQueue.h"

#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace {
constexpr double kTextViewTop = 5;
// Letters of the scripts the input is typed in, for the height of its tallest line.
constexpr const char* kTallestLineSample = "Ágjy 国意 Йй";
}  // namespace

PQMessageInputView::PQMessageInputView(const QRectF& frame, TextViewDelegate* delegate, QWidget* parent)
    : ImageView(parent)
{
    setObjectName("messageInputView");
    // The frame must be set before the setup calls, which derive the text view's size from
    // width().
    setFrame(frame);
    setImage(PQMessagesView::inputBar());
    setBackgroundColor(Qt::white);
    setUserInteractionEnabled(true);
    setupPicButton();
    setupTextView();
    m_textView->setDelegate(delegate);
}

PQMessageInputView::~PQMessageInputView() = default;

void PQMessageInputView::setupPicButton()
{
    m_pictureButton = new Button(QRectF(5, 8, 30, 28), this);
    m_pictureButton->setObjectName("pictureButton");
    m_pictureButton->setBackgroundImage(Image::named("btn_pic_nor"));
    m_pictureButton->addTarget(Control::TouchUpInside, [this](Control*) { picButtonAction(); });
}

void PQMessageInputView::setupTextView()
{
    // The 91 is the 40 points left of the text plus 51 on the right for the send button. A
    // 320-point bar gives the text 229 points, ending at 269, where the button starts.
    m_textView = new PQDismissiveTextView(QRectF(40, 4, width() - 91, 36), this);
    m_textView->setBackgroundColor(Qt::white);
    m_textView->setFont(PQBubbleView::font());
    m_textView->setTextColor(Qt::black);
    // One line stands in the text view without scrolling, however tall its letters make it (a
    // line of Chinese is taller than one of Latin letters): no scroll indicator beside an input
    // of one line.
    QTextDocument sample;
    sample.setDocumentMargin(0);
    sample.setDefaultFont(m_textView->font());
    sample.setPlainText(QString::fromUtf8(kTallestLineSample));
    const double line = std::ceil(sample.size().height());
    const QMarginsF inset = m_textView->textContainerInset();
    // Centres one line in the view's height, never going below 0 or above the inset the view came
    // with. In 36 points a 24-point line gets (36 - 24) / 2 = 6, if the original inset is at least
    // that.
    const double vertical = std::clamp(std::floor((m_textView->height() - line) / 2), 0.0, inset.top());
    m_textView->setTextContainerInset(QMarginsF(inset.left(), vertical, inset.right(), vertical));
    m_fieldFrame = new ImageView(PQMessagesView::inputField(), this);
    m_fieldFrame->setObjectName("inputFieldFrame");
    m_fieldFrame->setUserInteractionEnabled(false);  // the text view below takes the touches
    layoutSubviews();
}

void PQMessageInputView::layoutSubviews()
{
    // A layout pass may come while the constructor is still building the children, so nothing is
    // placed until both exist.
    if (!m_textView || !m_fieldFrame)
        return;
    const QRectF text = m_textView->frame();
    m_textView->setFrame(QRectF(text.x(), text.y(), width() - 91, text.height()));
    m_fieldFrame->setFrame(QRectF(text.x() - 1, 0, width() - 91 + 2, height()));
    // Measured from the bottom, so the buttons stay at the foot as the bar grows: y is 8 in a
    // 44-point bar and 124 in a 160-point one.
    m_pictureButton->setFrame(QRectF(5, height() - 36, 30, 28));
    if (m_sendButton)
        m_sendButton->setFrame(QRectF(width() - 51, height() - 36, 46, 28));
}

// The bar becomes the button's parent and deletes the one it replaces; passing the same button
// again keeps it, and null just drops the old one. The frame is not set here but in the next
// layoutSubviews.
void PQMessageInputView::setSendButton(Button* button)
{
    if (m_sendButton && m_sendButton != button)
        m_sendButton->deleteLater();
    m_sendButton = button;
    if (button) {
        button->setParent(this);
        // Qt hides a widget when its parent changes, so it has to be shown again.
        button->show();
        button->raise();
    }
}

void PQMessageInputView::resignFirstResponder()
{
    m_textView->resignFirstResponder();
}

void PQMessageInputView::picButtonAction()
{
    // The order of the titles fixes the indexes that actionSheetClickedButtonAtIndex tests: 0 is
    // the camera, 1 the library. The QPointer covers a bar destroyed while the sheet is open.
    auto* sheet = new ActionSheet(QString(), {QString::fromUtf8(kCameraTitle), QString::fromUtf8(kLibraryTitle)},
                                  QString::fromUtf8(kCancelTitle), [bar = QPointer(this)](ActionSheet*, int index) {
                                      if (bar)
                                          bar->actionSheetClickedButtonAtIndex(index);
                                  });
    sheet->showInView(Window::keyWindow() ? static_cast<QWidget*>(Window::keyWindow()) : window());
}

void PQMessageInputView::actionSheetClickedButtonAtIndex(int index)
{
    // Other indexes do nothing, and neither does the camera choice when no camera is available.
    if (index == 1)
        loadImagePick(false);
    else if (index == 0 && ImagePickerController::isSourceTypeAvailable(ImagePickerController::SourceType::Camera))
        loadImagePick(true);
}

void PQMessageInputView::loadImagePick(bool camera)
{
    // The file dialog is Qt's: its texts follow the interface language, not the machine's.
    QtTranslations::followInterfaceLanguage();
    auto* picker = new ImagePickerController(camera ? ImagePickerController::SourceType::Camera
                                                    : ImagePickerController::SourceType::PhotoLibrary,
                                             this);
    picker->setAllowsEditing(true);
    picker->present(this, [bar = QPointer(this)](ImagePickerController*, const QString& path) {
        // An empty path means there is no file to read.
        if (!bar || path.isEmpty())
            return;
        // Read, brought to the size it shows at and shrunk for its thumbnail on a worker: the
        // screen gets no more pixels than it shows, so that nothing it does with the picture
        // later (the thumbnails, the photo browser, the size check of a send) grows with the
        // picked file.
        GlobalQueue::async([bar, path] {
            // The worker touches only QImage data and the static thumbnailOf, never the bar.
            // QImage may be used off the main thread, whereas the QPixmap is made later in
            // setupImageViews.
            PictureLoader::Result result = PictureLoader::decodeFile(path, kFeedbackPictureShownSide);
            const QImage thumbnail = result.ok() ? thumbnailOf(result.image) : QImage();
            MainQueue::async([bar, result = std::move(result), thumbnail] {
                // The bar may have gone while the file was being decoded, so it is tested again on
                // the main thread before use.
                if (!bar)
                    return;
                if (!result.ok()) {
                    Log::warn("PQMessageInputView: the picked file is no picture the app can show");
                    return;
                }
                bar->imagePickerDidFinishPicking(result.image, thumbnail);
            });
        });
    });
}

QImage PQMessageInputView::thumbnailOf(const QImage& picture)
{
    // Fits the picture into a box of 180 by 180 pixels, twice the thumbnail's side, keeping its
    // proportions: 1200 by 800 becomes 180 by 120. Smaller pictures are scaled up to the same box.
    return picture.scaled(int(kThumbnailSide) * 2, int(kThumbnailSide) * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void PQMessageInputView::imagePickerDidFinishPicking(const QImage& image, const QImage& thumbnail)
{
    m_picArray.push_back(image);
    // Copies of a QImage share its cache key until one is modified, so the copy in m_picArray
    // finds this entry. Without a thumbnail, setupImageViews makes one itself.
    if (!thumbnail.isNull())
        m_thumbnails[image.cacheKey()] = thumbnail;
    setupImageViews();
    // This must follow setupImageViews, whose resizing step enables the button again. Disabling it
    // at nine pictures is what holds the limit.
    if (m_picArray.size() >= std::size_t(kMaxPictures))
        m_pictureButton->setEnabled(false);
}

// Builds all thumbnails anew, because each tag and tap handler holds a position in m_picArray that
// shifts when a picture is removed. After changing the list through picArray(), call this to bring
// the screen into line.
void PQMessageInputView::setupImageViews()
{
    for (ImageView* thumbnail : m_imageViewArray) {
        thumbnail->hide();
        thumbnail->deleteLater();
    }
    m_imageViewArray.clear();
    std::map<qint64, QImage> thumbnails;
    for (std::size_t i = 0; i < m_picArray.size(); ++i) {
        const QImage& picture = m_picArray[i];
        const auto made = m_thumbnails.find(picture.cacheKey());
        // Reuses the shrunk image if there is one, so that a rebuild does not scale every picture
        // again.
        const QImage small = made != m_thumbnails.end() ? made->second : thumbnailOf(picture);
        thumbnails[picture.cacheKey()] = small;
        auto* thumbnail = new ImageView(Image(QPixmap::fromImage(small)));
        thumbnail->setObjectName(QString("inputThumbnail%1").arg(i));
        thumbnail->setTag(int(i));
        thumbnail->setUserInteractionEnabled(true);
        thumbnail->setContentMode(ImageView::ContentMode::ScaleAspectFit);
        thumbnail->setFrame(QRectF(0, 0, kThumbnailSide, kThumbnailSide));
        auto* tap = new TapGestureRecognizer([this, index = int(i)](GestureRecognizer*) { handleSingleFingerEvent(index); });
        tap->attachTo(thumbnail);
        m_textView->addHostedView(thumbnail);
        m_imageViewArray.append(thumbnail);
    }
    m_thumbnails = std::move(thumbnails);  // those of pictures let go leave with them
    // The text view must place the thumbnails first, because this sets the content height that the
    // resizing below reads.
    m_textView->updateImageViews(m_imageViewArray);
    dyanmicHeightsOfViews();
}

void PQMessageInputView::dyanmicHeightsOfViews()
{
    const QRectF before = frame();
    // Thumbnails let the bar grow with its content up to 160 points; without them it is always 44,
    // however long the text.
    double height = std::clamp(m_textView->contentSize().height(), kBarHeight, kMaxHeight);
    if (m_imageViewArray.isEmpty())
        height = kBarHeight;
    // Keeps the bottom edge in place. A bar at y 400 and 44 high that grows to 160 moves to 400 +
    // 44 - 160 = 284.
    setFrame(QRectF(before.x(), before.y() + before.height() - height, before.width(), height));
    const QRectF text = m_textView->frame();
    m_textView->setFrame(QRectF(text.x(), kTextViewTop, text.width(), std::min(m_textView->contentSize().height(), kMaxHeight)));
    // Runs after both frames have changed, since the field frame and the buttons are placed from
    // the bar's new height.
    layoutSubviews();
    m_pictureButton->setEnabled(true);
    Log::debug("PQMessageInputView: bar from %.1f,%.1f %.1fx%.1f to %.1f,%.1f %.1fx%.1f", before.x(), before.y(),
               before.width(), before.height(), frame().x(), frame().y(), frame().width(), frame().height());
}

void PQMessageInputView::handleSingleFingerEvent(int index)
{
    if (!m_viewController)
        return;
    // Keeps the order of m_picArray, so the tapped index points to the same picture in the
    // browser.
    FeedbackPictures pictures(m_picArray.begin(), m_picArray.end());
    auto* browser = new WZPhotoBrowserVC(pictures);
    browser->setShowBottomBar(true);
    browser->setImageIndex(index);
    browser->setDelegate(this);
    m_viewController->presentViewController(browser, true);
}

void PQMessageInputView::photoBrowserVCImageArrayAfterDel(WZPhotoBrowserVC*, const FeedbackPictures& pictures)
{
    std::vector<QImage> remaining;
    // Only entries that hold a QImage can go back into the list; other kinds are skipped.
    for (const FeedbackPicture& picture : pictures)
        if (const auto* image = std::get_if<QImage>(&picture))
            remaining.push_back(*image);
    // Compares cache keys instead of pixels, and skips the rebuild when nothing was deleted. The
    // size test must come first, because this form of std::equal reads as many elements of
    // m_picArray as remaining has.
    const bool changed = remaining.size() != m_picArray.size() ||
                         !std::equal(remaining.begin(), remaining.end(), m_picArray.begin(),
                                     [](const QImage& a, const QImage& b) { return a.cacheKey() == b.cacheKey(); });
    if (changed) {
        m_picArray = std::move(remaining);
        setupImageViews();
    }
    // Eight or fewer pictures leave room for another.
    if (m_picArray.size() <= std::size_t(kMaxPictures - 1))
        m_pictureButton->setEnabled(true);
}
