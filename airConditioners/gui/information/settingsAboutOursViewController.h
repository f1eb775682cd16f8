#pragma once

#include "kit/ViewController.h"
#include "kit/WebView.h"

#include <QPointer>

#include <optional>
#include <string>

class ActivityIndicatorView;
class NewestDoc;
class View;
class WaitOverlay;

// The app's one web-page screen: a fixed page (the About page of the interface language), or
// the help document, which the cloud service may replace by a newer one at any time. For help
// the page asks for the newest document of the interface language and remembers its id and
// address per language, so that it switches documents only when the service has a newer one;
// the help document's loads go through the URL cache, which the page switches off on leaving.
class settingsAboutOursViewController : public ViewController, public WebViewDelegate {
    Q_OBJECT
public:
    static constexpr int kWaitViewTag = 108;
    static constexpr double kNavigationSpace = -10;
    static constexpr double kButtonFontSize = 13;

    explicit settingsAboutOursViewController(WaitOverlay* overlay, QObject* parent = nullptr);
    // The page as its openers ask for it: the address, the title and whether it shows help.
    static settingsAboutOursViewController* page(WaitOverlay* overlay, const std::string& url, const std::string& title,
                                                 bool isUsingHelp);
    ~settingsAboutOursViewController() override;

    void setStrUrl(const std::string& url) { m_strUrl = url; }
    const std::string& strUrl() const { return m_strUrl; }
    void setNavTitle(const QString& title) { m_navTitle = title; }
    const QString& navTitle() const { return m_navTitle; }
    void setIsUsingHelp(bool usingHelp) { m_isUsingHelp = usingHelp; }
    bool isUsingHelp() const { return m_isUsingHelp; }
    WebView* webView() const { return m_webView; }
    // The wait display of the running load, if one shows.
    View* waitView() const;

    // Asks for the newest help document and loads it, or the stored one.
    void loadHelpDoc();
    // Stops loading, switches the URL cache off and leaves the page.
    void backview();

    void webViewDidStartLoad(WebView* webView) override;
    void webViewDidFinishLoad(WebView* webView) override;
    void webViewDidFailLoadWithError(WebView* webView, const WebLoadError& error) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void newestDocArrived(const std::optional<NewestDoc>& answer, const std::optional<std::string>& storedUrl);
    void hideWaitView();

    QPointer<WaitOverlay> m_overlay;
    std::string m_strUrl;
    QString m_navTitle;
    bool m_isUsingHelp = false;
    WebView* m_webView = nullptr;
    QPointer<ActivityIndicatorView> m_activityIndicator;
};
