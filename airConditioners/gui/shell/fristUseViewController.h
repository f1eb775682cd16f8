#pragma once

#include "kit/ScrollView.h"
#include "kit/ViewController.h"

#include <QList>

#include <functional>

class Button;
class ImageView;
class PageControl;

// The first-use guide: full-screen pictures side by side in a paging scroll view (six in
// the Chinese interface, five in the others), with a start button on the last page and a
// skip button, and one dot per page over them. On the first start it ends by clearing the first-use flag and showing the
// login screen; opened from the settings it just goes back.
class fristUseViewController : public ViewController, public ScrollViewDelegate {
    Q_OBJECT
public:
    static constexpr int kChinesePages = 6;
    static constexpr int kOtherPages = 5;

    explicit fristUseViewController(QObject* parent = nullptr);
    ~fristUseViewController() override;

    bool pushFromSetting() const { return m_pushFromSetting; }
    void setPushFromSetting(bool pushFromSetting) { m_pushFromSetting = pushFromSetting; }
    // Clears first-use flag 0; answers whether the write succeeded.
    void setGuideFlagWriter(std::function<bool()> writer) { m_flagWriter = std::move(writer); }
    // The application delegate's enterLoginView.
    void setEnterLoginView(std::function<void()> enterLoginView) { m_enterLoginView = std::move(enterLoginView); }
    // The root navigation controller whose bar comes back when the guide leaves.
    void setRootNavigationController(NavigationController* navigationController);

    void fristUseOver();

    ScrollView* scrollerView() const { return m_scrollerView; }
    QList<ImageView*> pages() const { return m_pages; }
    Button* startBtn() const { return m_startBtn; }
    Button* jumpGuideBtn() const { return m_jumpGuideBtn; }
    PageControl* pageControl() const { return m_pageControl; }

    // ScrollViewDelegate: the dots follow the page shown.
    void scrollViewDidScroll(ScrollView* scrollView) override;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

private:
    bool m_pushFromSetting = false;
    std::function<bool()> m_flagWriter;
    std::function<void()> m_enterLoginView;
    QPointer<NavigationController> m_rootNavigationController;
    ScrollView* m_scrollerView = nullptr;
    QList<ImageView*> m_pages;
    Button* m_startBtn = nullptr;
    Button* m_jumpGuideBtn = nullptr;
    PageControl* m_pageControl = nullptr;
};
