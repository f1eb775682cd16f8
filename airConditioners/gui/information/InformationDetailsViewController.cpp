/*
 * Shows a single message on a page of its own, either an alarm or a system message, with the alarm
 * taking precedence if both are set. Loading the view builds the same set of views for both, fills
 * them and marks the message as read, so the message must be in place by then. An alarm is shown
 * in the text view, a system message in the web view. Each appearance sets the title and buttons
 * again, and a system message can be deleted after a confirming alert.
 */
#include "InformationDetailsViewController.h"

#include "WebPictureLoader.h"

#include "account/AccountUi.h"
#include "shell/WaitOverlay.h"

#include "kit/Button.h"
#include "kit/Fonts.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/NavigationController.h"
#include "kit/NavigationItem.h"
#include "kit/TextView.h"
#include "kit/WebView.h"

#include "storage/AlarmInfo.h"

#include <cmath>

namespace {

// The page's views, laid out under the navigation bar. The body's text keeps as far from the
// screen's rim as a message page's text does.
constexpr double kSideMargin = 15;
const QRectF kTitleFrame(5, 6, 305, 22);
const QRectF kDateFrame(5, 30, 305, 20);
const QRectF kLineFrame(0, 56, 320, 2);
// The title runs from 6 to 28, the date from 30 to 50 and the line from 56 to 58, which leaves a
// gap of 3 above the body.
constexpr double kBodyTop = 61;

QString text(const char* key)
{
    return AccountUi::text(key);
}

}  // namespace

InformationDetailsViewController::InformationDetailsViewController(WaitOverlay* overlay, QObject* parent)
    : ViewController(parent), m_overlay(overlay)
{
    setObjectName("informationDetails");
}

InformationDetailsViewController::~InformationDetailsViewController() = default;

void InformationDetailsViewController::viewDidLoad()
{
    View* root = view();
    root->setObjectName("informationDetailsView");
    AccountUi::fillBackground(root, "main_2_bg.png");

    m_labelForTitle = new Label(kTitleFrame, root);
    m_labelForTitle->setObjectName("labelForTitle");
    m_labelForTitle->setTextColor(AccountUi::grey(210));
    m_labelForTitle->setFont(Fonts::systemFont(18));
    m_labelForTitle->setShadowColor(AccountUi::grey(30));
    m_labelForTitle->setShadowOffset(QPointF(0, 2));
    m_labelForTitle->setAdjustsFontSizeToFitWidth(true);

    m_labelForDate = new Label(kDateFrame, root);
    m_labelForDate->setObjectName("labelForDate");
    m_labelForDate->setTextColor(AccountUi::valueColor());
    m_labelForDate->setFont(Fonts::systemFont(14));

    m_lineIMG = new ImageView(Image::named("line.png"), root);
    m_lineIMG->setObjectName("lineIMG");
    m_lineIMG->setFrame(kLineFrame);

    // The body takes the height that is left: a root 480 high gives it 419. The text view and the
    // web view share this rectangle, so one of them must be hidden when the other has content.
    const QRectF body(0, kBodyTop, root->width(), root->height() - kBodyTop);
    m_labelForMessage = new TextView(body, root);
    m_labelForMessage->setObjectName("labelForMessage");
    m_labelForMessage->setTextColor(AccountUi::grey(210));
    m_labelForMessage->setFont(Fonts::systemFont(14));
    m_labelForMessage->setBackgroundColor(Qt::transparent);
    m_labelForMessage->setTextContainerInset(
        QMarginsF(kSideMargin, TextView::kTextInset, kSideMargin, TextView::kTextInset));

    m_webView = new WebView(body, root);
    m_webView->setObjectName("informationWebView");
    m_webView->setBackgroundColor(Qt::transparent);
    m_webView->setHidden(true);

    if (m_alarm) {
        m_labelForTitle->setText(QString::fromStdString(m_alarm->errMsg()));
        m_labelForDate->setText(QString::fromStdString(m_alarm->reporttime()));
        // The greeting and the alarm text form one format of two placeholders.
        const QString format = text("helloUser") + text("ariconBadTelPhone");
        // Both values go in with one arg call, so a device name that itself contains "%2" is not
        // taken for a placeholder, as it could be with two calls in a row.
        m_labelForMessage->setText(
            format.arg(QString::fromStdString(m_alarm->DevName()), QString::fromStdString(m_alarm->errMsg())));
        m_labelForMessage->setEditable(false);
        // This call knows the alarm by its code and device address, not by the object, so the
        // object held here gets its own read flag on the next line.
        AlarmInfo::setRead(m_alarm->errCode(), m_alarm->DevMac());
        m_alarm->setReadSts(true);
        return;
    }
    // With neither kind of message the page keeps its empty views.
    if (!m_help)
        return;
    m_labelForTitle->setText(QString::fromStdString(m_help->msgTitle()));
    m_labelForDate->setText(QString::fromStdString(m_help->reporttime()));
    m_labelForMessage->setText(text("warningInfo").arg(QString::fromStdString(m_help->msgContent())));
    m_labelForMessage->setEditable(false);
    // The text view is filled but hidden, as the web view below covers the same area.
    m_labelForMessage->setHidden(true);
    m_help->setMsgRead();
    // The message as a page of its own: its text escaped, its icons inline, fetched only from
    // web addresses, a few of them, each read at the size it shows.
    m_webView->setHidden(false);
    // Rounded up so that an icon is not read smaller than it is drawn: a side of 25 at a ratio of
    // 1.5 is 37.5 and becomes 38.
    const int iconPixels = int(std::ceil(HelpMsg::kIconSide * m_webView->devicePixelRatioF()));
    m_pictures = std::make_shared<WebPictureLoader>(QSize(iconPixels, iconPixels));
    // The web view's callback holds the loader weakly, so m_pictures decides how long it lives.
    // Once the loader is gone, a request is dropped and done is not called.
    m_webView->setPictureSource([pictures = std::weak_ptr<WebPictureLoader>(m_pictures)](
                                    const QUrl& address, WebPictureLoader::Done done) {
        if (const auto loader = pictures.lock())
            loader->load(address, std::move(done));
    });
    // Loaded last, with the picture source already in place for the icons the page asks for.
    m_webView->loadHTMLString(QString::fromStdString(m_help->htmlString()));
}

void InformationDetailsViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    if (m_overlay)
        m_overlay->setNavtionTitle(text(m_alarm ? "AcInformation" : "SystemInformation"));
    NavigationController* root = navigationController();
    // The buttons go on the navigation item of the controller being shown, which need not be this
    // one. Without a navigation controller, or with none visible, this page's own item is used.
    ViewController* visible = root && root->visibleViewController() ? root->visibleViewController() : this;
    if (m_alarm) {
        // An alarm has no delete button, and the empty list also removes any right-hand buttons
        // the item already had.
        visible->navigationItem()->setRightBarButtonItems({});
    } else {
        Button* remove = Button::createButtonOfRedRectType(text("Info_Del"), kButtonFontSize);
        remove->setObjectName("deleteButton");
        remove->addTarget(Control::TouchUpInside, [this](Control*) { deleteMessage(); });
        visible->navigationItem()->setRightBarButtonItems(
            {BarButtonItem::fixedSpace(kNavigationSpace), BarButtonItem::withCustomView(remove)});
    }
    Button* back = AccountUi::makeBackButton([this] { backview(); });
    visible->navigationItem()->setLeftBarButtonItems(
        {BarButtonItem::fixedSpace(kNavigationSpace), BarButtonItem::withCustomView(back)});
    if (root)
        root->setNavigationBarHidden(false);
}

void InformationDetailsViewController::backview()
{
    AccountUi::pop(this);
}

void InformationDetailsViewController::deleteMessage()
{
    // Only asks. The deletion itself happens in alertViewDidDismissWithButtonIndex once the alert
    // is closed.
    AccountUi::showAlert(QString(), text("are you sure to delete this msg"), this, text("cancel"), {text("sure")});
}

void InformationDetailsViewController::alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex)
{
    // Comes before the early return, so the slot is released whichever button closed the alert.
    AccountUi::releaseAlertSlot(alert, buttonIndex);
    // Index 1 is the "sure" button, the one offered besides cancel. Any other index, or a page
    // without a system message, leaves everything as it is.
    if (buttonIndex != 1 || !m_help)
        return;
    // A failed delete is only logged; the page goes all the same.
    m_help->delMsg();
    backview();
}
