#pragma once

#include "WZPhotoBrowserVC.h"

#include "kit/ImageView.h"

#include <QImage>
#include <QList>
#include <QPointer>

#include <map>
#include <vector>

#include "kit/Button.h"
class ImageView;
class PQDismissiveTextView;
class TextViewDelegate;
class ViewController;

// The chat's input bar: the picture button, the text view with the picked pictures as
// thumbnails below the text, and the send button. Up to nine pictures; a tap on one opens the
// photo browser with a delete button. The bar grows upwards to show the thumbnails.
class PQMessageInputView : public ImageView, public WZPhotoBrowserVCDelegate {
    Q_OBJECT
public:
    static constexpr int kMaxPictures = 9;
    static constexpr double kBarHeight = 44;
    static constexpr double kMaxHeight = 160;
    static constexpr double kThumbnailSide = 90;
    static constexpr const char* kCameraTitle = "拍照";
    static constexpr const char* kLibraryTitle = "选取现有的";
    static constexpr const char* kCancelTitle = "取消";

    PQMessageInputView(const QRectF& frame, TextViewDelegate* delegate, QWidget* parent = nullptr);
    ~PQMessageInputView() override;

    static double textViewLineHeight() { return 30; }

    PQDismissiveTextView* textView() const { return m_textView; }
    Button* pictureButton() const { return m_pictureButton; }
    Button* sendButton() const { return m_sendButton; }
    void setSendButton(Button* button);
    std::vector<QImage>& picArray() { return m_picArray; }
    const QList<ImageView*>& imageViewArray() const { return m_imageViewArray; }
    void setViewController(ViewController* controller) { m_viewController = controller; }

    void resignFirstResponder();

    void picButtonAction();
    void actionSheetClickedButtonAtIndex(int index);
    // Picture files go through the app's safe picture loader, which scales them down to the size
    // they show at (kFeedbackPictureShownSide); what is no picture adds nothing.
    void loadImagePick(bool camera);
    // A picked picture, with its thumbnail when one was made off the main thread already.
    void imagePickerDidFinishPicking(const QImage& image, const QImage& thumbnail = QImage());
    // The picture as its thumbnail shows it: small enough to draw at once.
    static QImage thumbnailOf(const QImage& picture);
    void setupImageViews();
    void dyanmicHeightsOfViews();
    void handleSingleFingerEvent(int index);
    void photoBrowserVCImageArrayAfterDel(WZPhotoBrowserVC* browser, const FeedbackPictures& pictures) override;

    void layoutSubviews() override;

private:
    void setupPicButton();
    void setupTextView();

    Button* m_pictureButton = nullptr;
    PQDismissiveTextView* m_textView = nullptr;
    ImageView* m_fieldFrame = nullptr;
    QPointer<Button> m_sendButton;
    std::vector<QImage> m_picArray;
    // The thumbnails made so far, by their picture's cache key.
    std::map<qint64, QImage> m_thumbnails;
    QList<ImageView*> m_imageViewArray;
    QPointer<ViewController> m_viewController;
};
