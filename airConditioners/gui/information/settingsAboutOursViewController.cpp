/*
 * Shows a single web page under a title and a back button. viewDidLoad builds the web view and
 * starts either the load of the given address or, for help, a request whose answer
 * newestDocArrived turns into a load. The web view's delegate calls put up a dimmed wait view when
 * a load starts and take it away when it ends or fails. The page's settings have to be made before
 * its view loads, since they are read there once.
 */
#include "settingsAboutOursViewController.h"

#include "NewestDoc.h"

#include "account/AccountUi.h"
#include "shell/WaitOverlay.h"

#include "kit/ActivityIndicatorView.h"
#include "kit/Button.h"
#include "kit/ImageView.h"
#include "kit/NavigationController.h"
#include "kit/NavigationItem.h"
#include "kit/PageTextView.h"
#include "kit/URLCache.h"
#include "kit/URLOpener.h"
#include "kit/WebView.h"


#include "util/Log.h"
#include "util/UserDefaults.h"

namespace {

constexpr double kWaitAlpha = 0.5;
constexpr double kSpinnerSize = 32;
const QColor kLinkColour(120, 210, 255);
// The ink of text without a colour of its own: light, as the service's pages write theirs, so
// that it reads on the page's dark background (on a ground of the page's own, the page
// document picks an ink that reads there).
const QColor kInk(210, 210, 210);

// Strict parsing gives an invalid QUrl for a malformed address instead of a silently corrected
// one.
QUrl addressOf(const std::string& text)
{
    return QUrl(QString::fromStdString(text), QUrl::StrictMode);
}

}  // namespace

settingsAboutOursViewController::settingsAboutOursViewController(WaitOverlay* overlay, QObject* parent)
    : ViewController(parent), m_overlay(overlay)
{
    setObjectName("settingsAboutOurs");
}

// The page is made without a QObject parent, so the caller has to hand it to an owner, such as the
// navigation controller it is pushed on.
settingsAboutOursViewController* settingsAboutOursViewController::page(WaitOverlay* overlay, const std::string& url,
                                                                      const std::string& title, bool isUsingHelp)
{
    auto* page = new settingsAboutOursViewController(overlay);
    page->setStrUrl(url);
    page->setNavTitle(QString::fromStdString(title));
    page->setIsUsingHelp(isUsingHelp);
    return page;
}

// The web view lies in the widget tree and may still be alive while this object is torn down;
// without the reset it could call a delegate that is half destroyed.
settingsAboutOursViewController::~settingsAboutOursViewController()
{
    if (m_webView)
        m_webView->setDelegate(nullptr);
}

void settingsAboutOursViewController::viewDidLoad()
{
    View* root = view();
    root->setObjectName("settingsAboutOursView");
    root->setBackgroundColor(Qt::white);
    AccountUi::fillBackground(root, "main_2_bg.png");
    m_webView = new WebView(root->bounds(), root);
    m_webView->setObjectName("aboutWebView");
    m_webView->setScalesPageToFit(true);
    // Links stand out from the page's dark background: light, not the platform's dark blue.
    PageTextView* text = m_webView->textView();
    QPalette palette = text->palette();
    palette.setColor(QPalette::Text, kInk);
    palette.setColor(QPalette::Link, kLinkColour);
    palette.setColor(QPalette::LinkVisited, kLinkColour);
    text->setPalette(palette);
    // Page text takes its link colour from this rule, which reads "a { color: #78d2ff; }" for 120,
    // 210, 255. It is set ahead of the load, so that it holds for the text that arrives.
    text->setDefaultStyleSheet(QString("a { color: %1; }").arg(kLinkColour.name()));
    // The delegate comes before the load, or the start of the first load would go unreported and
    // no wait view would show.
    m_webView->setDelegate(this);
    if (m_isUsingHelp)
        loadHelpDoc();
    else
        m_webView->loadRequest(addressOf(m_strUrl));
    if (NavigationController* navigation = navigationController())
        navigation->setNavigationBarHidden(false);
}

void settingsAboutOursViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    if (m_overlay)
        m_overlay->setNavtionTitle(m_navTitle);
    NavigationController* root = navigationController();
    // The bar shows the items of the controller on top, which need not be this page, so the back
    // button goes to that one; without a navigation controller it goes to the page itself.
    ViewController* visible = root && root->visibleViewController() ? root->visibleViewController() : this;
    Button* back = AccountUi::makeBackButton([this] { backview(); });
    visible->navigationItem()->setLeftBarButtonItems(
        {BarButtonItem::fixedSpace(kNavigationSpace), BarButtonItem::withCustomView(back)});
    if (root)
        root->setNavigationBarHidden(false);
}

void settingsAboutOursViewController::loadHelpDoc()
{
    UserDefaults& defaults = UserDefaults::standard();
    const auto storedId = defaults.string(NewestDoc::docIdKey());
    const auto storedUrl = defaults.string(NewestDoc::docUrlKey());
    // The request can outlast the page, so the callback holds a QPointer that turns null with it.
    // The check for a navigation controller also covers a page that was popped but not yet
    // deleted.
    QPointer<settingsAboutOursViewController> self(this);
    NewestDoc::fetchNewestDoc(storedId, [self, storedUrl](const std::optional<NewestDoc>& answer) {
        // An answer after the page was left is dropped.
        if (self && self->navigationController())
            self->newestDocArrived(answer, storedUrl);
    });
}

void settingsAboutOursViewController::newestDocArrived(const std::optional<NewestDoc>& answer,
                                                       const std::optional<std::string>& storedUrl)
{
    // The stored address is the fallback: it is loaded when the request gave no answer, when
    // nothing newer exists and when the new address is refused.
    std::optional<std::string> address = storedUrl;
    if (answer && answer->hasNewerDocument()) {
        if (answer->url && URLOpener::canOpenURL(addressOf(*answer->url))) {
            // A newer document may lie at the same address as the old one; a response left in the
            // cache could then be shown in its place.
            if (storedUrl)
                URLCache::shared().removeCachedResponseForURL(addressOf(*storedUrl));
            UserDefaults& defaults = UserDefaults::standard();
            // Id and address are written together, so the pair describes one document the next
            // time it is compared.
            defaults.setString(NewestDoc::docIdKey(), answer->docId.value_or(std::string()));
            defaults.setString(NewestDoc::docUrlKey(), *answer->url);
            address = answer->url;
        } else {
            // Only web addresses are taken; the stored document stays.
            Log::warn("%s: the newest document's address is not http or https; the stored one is kept", __func__);
        }
    }
    // The cache has to be on before the load below, so that the load goes through it. With no
    // address at all, no load starts and no wait view appears.
    URLCache::shared().setEnabled(true);
    if (address && !address->empty())
        m_webView->loadRequest(addressOf(*address));
}

// Popping comes last, after the load and the wait view are gone. The cache is shared by the whole
// app, so switching it off here reaches beyond this page.
void settingsAboutOursViewController::backview()
{
    if (m_webView)
        m_webView->stopLoading();
    URLCache::shared().setEnabled(false);
    hideWaitView();
    AccountUi::pop(this);
}

// Finds the wait view by its tag, so the view tree alone decides whether one shows. The const_cast
// is needed because view() is not const.
View* settingsAboutOursViewController::waitView() const
{
    return isViewLoaded() ? qobject_cast<View*>(View::subviewWithTag(const_cast<settingsAboutOursViewController*>(this)->view(), kWaitViewTag))
                          : nullptr;
}

void settingsAboutOursViewController::webViewDidStartLoad(WebView*)
{
    // One wait display at a time, whatever the number of loads started.
    if (waitView())
        return;
    View* root = view();
    auto* wait = new View(root->bounds(), root);
    wait->setObjectName("webWaitView");
    wait->setTag(kWaitViewTag);
    // An alpha of 0.5 becomes int(127.5) = 127 of 255, so the page stays visible underneath.
    wait->setBackgroundColor(QColor(0, 0, 0, int(255 * kWaitAlpha)));
    auto* spinner = new ActivityIndicatorView(wait);
    spinner->setObjectName("webWaitSpinner");
    spinner->setColor(Qt::white);
    // The size is set before the centre, because a frame at 0, 0 set afterwards would move the
    // spinner back to the corner.
    spinner->setFrame(QRectF(0, 0, kSpinnerSize, kSpinnerSize));
    spinner->setCenter(root->bounds().center());
    spinner->startAnimating();
    m_activityIndicator = spinner;
    // A child widget added to a parent already on screen stays hidden until shown; raising it puts
    // it above the web view.
    wait->show();
    wait->raise();
}

// Harmless when no wait view is up. Taking the view out of the tree at once lets waitView() answer
// null, so a load that starts next gets a fresh one, while the deletion waits for the event loop
// because this may run inside a web view callback.
void settingsAboutOursViewController::hideWaitView()
{
    if (m_activityIndicator)
        m_activityIndicator->stopAnimating();
    if (View* wait = waitView()) {
        wait->removeFromSuperview();
        wait->deleteLater();
    }
}

void settingsAboutOursViewController::webViewDidFinishLoad(WebView*)
{
    hideWaitView();
}

void settingsAboutOursViewController::webViewDidFailLoadWithError(WebView*, const WebLoadError& error)
{
    Log::info("%s: %s", __func__, qPrintable(error.description));
    hideWaitView();
    // The next opening asks for the newest document again; the stored address stays.
    if (m_isUsingHelp)
        UserDefaults::standard().remove(NewestDoc::docIdKey());
}
