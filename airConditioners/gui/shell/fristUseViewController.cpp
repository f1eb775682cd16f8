#include "fristUseViewController.h"

#include "kit/Button.h"
#include "kit/Fonts.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/NavigationController.h"
#include "kit/PageControl.h"
#include "kit/Screen.h"

#include "util/LocalizedStrings.h"
#include "util/Log.h"
#include "util/StringAdditions.h"

#include <QEvent>
#include <QTimer>

#include <functional>
#include <utility>

namespace {
constexpr double kTallPageHeight = 548;
constexpr double kShortPageHeight = 460;
constexpr double kButtonsAboveBottom = 124;
constexpr QSizeF kButtonSize{200, 80};
constexpr double kButtonInset = 60;
constexpr double kButtonFontSize = 18;
// The page dots: their row's centre from the top of a tall and a short page.
constexpr double kDotsCentreTall = 398;
constexpr double kDotsCentreShort = 310;
constexpr double kDotsRowHeight = 20;

// The name of the picture a page shows, kept on the page until the picture is made.
constexpr const char* kPictureProperty = "pictureName";

// Gives the pages that have none yet their pictures.
void loadPictures(const QList<ImageView*>& pages)
{
    for (ImageView* page : pages)
        if (page->image().name().isEmpty())
            page->setImage(Image::named(page->property(kPictureProperty).toString()));
}

// Runs its work once, in the event loop's turn after the view's first paint (after the frame
// that paint belongs to is out), then goes with the view.
class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch(QWidget* view, std::function<void()> work) : QObject(view), m_work(std::move(work))
    {
        view->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_work) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, std::exchange(m_work, nullptr));
        }
        return false;
    }

private:
    std::function<void()> m_work;
};

Button* makeGuideButton(const char* name, const char* titleKey)
{
    auto* button = new Button();
    button->setObjectName(name);
    button->setTitle(QString::fromStdString(LocalizedStrings::text(titleKey)));
    button->setTitleColor(Qt::white);
    button->setTitleColor(QColor(200, 230, 255), Control::Highlighted);
    button->titleLabel()->setFont(Fonts::boldSystemFont(kButtonFontSize));
    button->setBackgroundWithImage(Image::named("guide_button.png"));
    return button;
}
}  // namespace

fristUseViewController::fristUseViewController(QObject* parent) : ViewController(parent) {}

fristUseViewController::~fristUseViewController() = default;

void fristUseViewController::setRootNavigationController(NavigationController* navigationController)
{
    m_rootNavigationController = navigationController;
}

void fristUseViewController::viewDidLoad()
{
    View* root = view();
    const double pageWidth = Screen::width();
    const bool tall = Screen::isTall();
    const double pageHeight = tall ? kTallPageHeight : kShortPageHeight;
    root->setFrame(QRectF(0, tall || !Screen::isIos7OrLater() ? 20 : 40, pageWidth, pageHeight));
    m_scrollerView = new ScrollView(QRectF(0, 0, pageWidth, pageHeight), root);
    m_scrollerView->setObjectName("scrollerView");
    m_scrollerView->setBackgroundColor(Qt::red);
    m_scrollerView->setPagingEnabled(true);
    m_scrollerView->setBounces(false);
    m_scrollerView->setDelegate(this);
    const int count = StringAdditions::isChineseInterface() ? kChinesePages : kOtherPages;
    const char* format = tall ? "explain_%1" : "explainForIphone4_%1";
    // Only the first page's picture is decoded before the guide's first frame; the others
    // follow once it is drawn, or at the first movement of the pages if that comes sooner.
    for (int i = 0; i < count; ++i) {
        const QString picture = QString(format).arg(i + 1);
        auto* page = i == 0 ? new ImageView(Image::named(picture)) : new ImageView();
        page->setProperty(kPictureProperty, picture);
        page->setObjectName(QString("imagV%1").arg(i + 1));
        page->setFrame(QRectF(i * pageWidth, 0, pageWidth, pageHeight));
        m_scrollerView->addSubview(page);
        m_pages.append(page);
    }
    const double buttonsY = root->frame().height() - kButtonsAboveBottom;
    m_startBtn = makeGuideButton("StartBtn", "fristUseStart");
    m_startBtn->setFrame(QRectF(QPointF(m_pages.last()->frame().x() + kButtonInset, buttonsY), kButtonSize));
    m_scrollerView->addSubview(m_startBtn);
    m_jumpGuideBtn = makeGuideButton("jumpGuideBtn", "fristUseSkip");
    m_jumpGuideBtn->setFrame(QRectF(QPointF(kButtonInset, buttonsY), kButtonSize));
    m_scrollerView->addSubview(m_jumpGuideBtn);
    for (Button* button : {m_startBtn, m_jumpGuideBtn})
        button->addTarget(Control::TouchUpInside, [this](Control*) { fristUseOver(); });
    m_scrollerView->setContentSize(QSizeF(count * pageWidth, pageHeight));

    // One dot per page, whatever the language gives: the pictures carry none of their own.
    const double dotsCentre = tall ? kDotsCentreTall : kDotsCentreShort;
    m_pageControl = new PageControl(QRectF(0, dotsCentre - kDotsRowHeight / 2, pageWidth, kDotsRowHeight), root);
    m_pageControl->setObjectName("pageControl");
    m_pageControl->setUserInteractionEnabled(false);
    m_pageControl->setNumberOfPages(count);
    m_pageControl->setCurrentPage(0);
    new FirstPaintWatch(m_pages.front(), [pages = m_pages] { loadPictures(pages); });
}

void fristUseViewController::scrollViewDidScroll(ScrollView* scrollView)
{
    if (scrollView != m_scrollerView)
        return;
    loadPictures(m_pages);
    if (m_pageControl)
        m_pageControl->setCurrentPage(scrollView->currentPage());
}

void fristUseViewController::viewDidAppear(bool)
{
    if (!Screen::isTall() && Screen::isIos7OrLater())
        view()->setFrame(QRectF(0, 40, Screen::width(), kShortPageHeight));
}

void fristUseViewController::fristUseOver()
{
    if (m_pushFromSetting) {
        if (NavigationController* navigation = navigationController())
            navigation->popViewController(true);
        if (m_rootNavigationController)
            m_rootNavigationController->setNavigationBarHidden(false, false);
        return;
    }
    if (!m_flagWriter || !m_flagWriter()) {
        Log::error("FRIST USE insert db failed");
        return;  // the guide stays; the next press tries again
    }
    if (m_enterLoginView)
        m_enterLoginView();
}
