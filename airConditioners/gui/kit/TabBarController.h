#pragma once

#include "ViewController.h"

#include <vector>

class View;

// The kit's tab-bar controller: one screen per tab, the selected one on
// screen above a bar of tab buttons. Screens that draw their own bar hide this one.
class TabBarController : public ViewController {
    Q_OBJECT
public:
    static constexpr double kTabBarHeight = 49;

    explicit TabBarController(QObject* parent = nullptr);
    ~TabBarController() override;

    void setViewControllers(const std::vector<ViewController*>& controllers);
    const std::vector<ViewController*>& viewControllers() const { return m_tabs; }
    int selectedIndex() const { return m_selected; }
    void setSelectedIndex(int index);
    ViewController* selectedViewController() const;
    View* tabBar();
    bool isTabBarHidden() const { return m_tabBarHidden; }
    void setTabBarHidden(bool hidden);

protected:
    void loadView() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool forwardsAppearanceToChildren() const override { return false; }
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    void rebuildBar();
    void layoutContent();

    std::vector<ViewController*> m_tabs;
    int m_selected = -1;
    View* m_tabBar = nullptr;
    bool m_tabBarHidden = false;
};
