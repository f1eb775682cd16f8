#pragma once

#include "FeedbackPicture.h"

#include "kit/ScrollView.h"
#include "kit/ViewController.h"

#include <QPointer>

#include <chrono>

#include <vector>

class Button;
class ImageView;
class Label;
class PhotoPageView;
class WZPhotoBrowserVC;
class QVariantAnimation;

class WZPhotoBrowserVCDelegate {
public:
    virtual ~WZPhotoBrowserVCDelegate() = default;
    // The pictures left when the browser closed, deleted or not.
    virtual void photoBrowserVCImageArrayAfterDel(WZPhotoBrowserVC* browser, const FeedbackPictures& pictures) {}
};

// Pictures full screen on black, one page each: swiped through, zoomed up to three times,
// counted in the top bar, left with the back button. With its bottom bar it deletes pictures
// and hands the rest to its delegate when it closes. Presented modally; closes itself.
class WZPhotoBrowserVC : public ViewController, private ScrollViewDelegate {
    Q_OBJECT
public:
    static constexpr double kPageWidth = 310;
    static constexpr double kPageStride = 320;
    static constexpr double kMaximumZoom = 3;
    // The bottom bar fades out over this when the last picture is deleted.
    static constexpr std::chrono::milliseconds kBottomBarFade{400};

    explicit WZPhotoBrowserVC(const FeedbackPictures& pictures, QObject* parent = nullptr);
    ~WZPhotoBrowserVC() override;

    // Set before the browser is presented.
    void setImageIndex(int index) { m_currentIndex = index; }
    void setShowBottomBar(bool show) { m_showBottomBar = show; }
    // Held weakly when the delegate is a QObject.
    void setDelegate(WZPhotoBrowserVCDelegate* delegate);

    int currentIndex() const { return m_currentIndex; }
    const FeedbackPictures& pictures() const { return m_pictures; }
    QString counterText() const;
    ScrollView* pagingView() const { return m_pager; }
    const std::vector<PhotoPageView*>& pages() const { return m_pages; }
    const std::vector<ImageView*>& imageViews() const { return m_imageViews; }
    Button* backButton() const { return m_backButton; }
    Button* deleteButton() const { return m_deleteButton; }
    View* bottomBar() const { return m_bottomBar; }

    void back();
    void delButtonAction();
    // The picture drawn scaled and centred on an opaque page of 310 x the view's height.
    QImage imageFitScreen(const QImage& image);

    bool shouldAutorotateToInterfaceOrientation(Orientation orientation) const override
    {
        return orientation == Orientation::Portrait;
    }

protected:
    void viewDidLoad() override;

private:
    void initImageViews();
    void imageViewSetBigImage(const QImage& image, int index);
    void updateContentSize();
    void updateCounter();
    void fadeOutBottomBar();
    void scrollViewDidEndDecelerating(ScrollView* scrollView) override;

    FeedbackPictures m_pictures;
    int m_currentIndex = 0;
    bool m_showBottomBar = false;
    WZPhotoBrowserVCDelegate* m_delegate = nullptr;
    QPointer<QObject> m_delegateGuard;
    bool m_delegateIsObject = false;
    ScrollView* m_pager = nullptr;
    std::vector<PhotoPageView*> m_pages;
    std::vector<ImageView*> m_imageViews;
    View* m_topBar = nullptr;
    Label* m_counter = nullptr;
    View* m_bottomBar = nullptr;
    Button* m_backButton = nullptr;
    Button* m_deleteButton = nullptr;
    double m_lastPageOffset = 0;
    bool m_closing = false;
    QPointer<QVariantAnimation> m_bottomBarFade;
};
