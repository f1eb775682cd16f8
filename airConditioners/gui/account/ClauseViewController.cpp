/*
 * Shows the terms of use as a read-only, scrolling text under a bar that the screen draws itself.
 * Loading builds the views from the top down, because the title's width depends on the back button
 * and the text starts at the bar's lower edge. The navigation stack's own bar is hidden on
 * appearance and brought back by the back button before the screen is popped.
 */
#include "ClauseViewController.h"

#include "AccountUi.h"

#include "kit/Button.h"
#include "kit/Fonts.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/NavigationController.h"
#include "kit/TextView.h"

#include "util/AppPaths.h"
#include "util/StringAdditions.h"

#include <QFile>

#include <algorithm>

namespace {
constexpr const char* kClauseChinese = "clause/Clause_zh-Hans.txt";
constexpr const char* kClauseEnglish = "clause/Clause_en.txt";
constexpr double kTitleWidth = 200;
constexpr double kTitleHeight = 30;
constexpr double kTitleFontSize = 20;
constexpr double kTitleGap = 6;
// The terms keep clear of the screen's edges.
constexpr double kTextInset = 10;
}  // namespace

ClauseViewController::ClauseViewController(QObject* parent) : ViewController(parent)
{
    setObjectName("ClauseViewController");
}

QString ClauseViewController::clauseText()
{
    // The language picks between two bundled files: Chinese for a Chinese interface, English for
    // every other one.
    const std::string path =
        AppPaths::resourcePath(StringAdditions::isChineseInterface() ? kClauseChinese : kClauseEnglish);
    QFile file(QString::fromStdString(path));
    // An empty path or a file that cannot be opened gives an empty text, so the screen still
    // appears, with a blank page.
    if (path.empty() || !file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

void ClauseViewController::viewDidLoad()
{
    View* root = view();
    AccountUi::fillBackground(root, "main_2_bg.png");
    m_navBg = new ImageView(Image::named("NavBackground.png"), root);
    m_navBg->setObjectName("navBg");
    m_navBg->setFrame(QRectF(0, 0, 320, 44));

    // The back button first: the title stays clear of it on both sides.
    m_backBtn = Button::createButtonOfBackType(AccountUi::text("Back_Btn_Nav"), 13);
    m_backBtn->setObjectName("backBtn");
    View::addSubview(root, m_backBtn);
    const QRectF bar = m_navBg->frame();
    // The button keeps the size it was created with; the frame set below only moves it, 8 from the
    // left and centred in the bar's height. It must be in place before the title is measured.
    const QSizeF buttonSize = m_backBtn->frame().size();
    m_backBtn->setFrame(QRectF(bar.left() + 8, bar.top() + (bar.height() - buttonSize.height()) / 2,
                               buttonSize.width(), buttonSize.height()));
    m_backBtn->addTarget(Control::TouchUpInside, [this](Control*) { btnClick(); });

    // Centred in the bar, at most 200 pt wide and clear of the back button; a long title
    // shrinks rather than run under the button.
    const double titleWidth = std::min(kTitleWidth, bar.width() - 2 * (m_backBtn->frame().right() + kTitleGap));
    m_titleLabel = new Label(QRectF(bar.left() + (bar.width() - titleWidth) / 2,
                                    bar.top() + (bar.height() - kTitleHeight) / 2, titleWidth, kTitleHeight),
                             root);
    m_titleLabel->setObjectName("titleLabel");
    m_titleLabel->setText(AccountUi::text("User_protocol"));
    m_titleLabel->setFont(Fonts::systemFont(kTitleFontSize));
    m_titleLabel->setAdjustsFontSizeToFitWidth(true);
    m_titleLabel->setTextAlignment(Qt::AlignHCenter);

    // The terms fill the screen below the bar, whatever its height, and move with a finger.
    m_textView = new TextView(QRectF(0, bar.bottom(), root->bounds().width(), root->bounds().height() - bar.bottom()),
                              root);
    m_textView->setObjectName("textView");
    // The height follows the root view when it is resized, while the top edge stays at the bar.
    m_textView->setAutoresizingMask(View::FlexibleHeight);
    m_textView->setBackgroundColor(Qt::white);
    // The terms are for reading: neither typing nor text selection is offered.
    m_textView->setEditable(false);
    m_textView->setSelectable(false);
    m_textView->setTextContainerInset(QMarginsF(kTextInset, kTextInset, kTextInset, kTextInset));
    m_textView->setFont(Fonts::systemFont(14));
    m_textView->setText(clauseText());

}

void ClauseViewController::viewWillAppear(bool)
{
    // The screen draws its own bar.
    if (NavigationController* navigation = navigationController())
        navigation->setNavigationBarHidden(true);
}

void ClauseViewController::btnClick()
{
    if (NavigationController* navigation = navigationController()) {
        // The bar belongs to the whole stack, so it has to be shown again before popping, or the
        // screen below would come back without it.
        navigation->setNavigationBarHidden(false);
        navigation->popViewController(true);
    }
}
