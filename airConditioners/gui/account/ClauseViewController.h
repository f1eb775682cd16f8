#pragma once

#include "kit/ViewController.h"

class Button;
class ImageView;
class Label;
class TextView;

// The terms of use a new user accepts on the registration screen: the app's clause text in
// the interface language, under a bar with its title and a back button.
class ClauseViewController : public ViewController {
    Q_OBJECT
public:
    explicit ClauseViewController(QObject* parent = nullptr);

    // The clause text of the interface language (Chinese or English), read whole as UTF-8.
    static QString clauseText();

    TextView* textView() const { return m_textView; }
    Label* titleLabel() const { return m_titleLabel; }
    ImageView* navBg() const { return m_navBg; }
    Button* backBtn() const { return m_backBtn; }
    void btnClick();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    TextView* m_textView = nullptr;
    Label* m_titleLabel = nullptr;
    ImageView* m_navBg = nullptr;
    Button* m_backBtn = nullptr;
};
