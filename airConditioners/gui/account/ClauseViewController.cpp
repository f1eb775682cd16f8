#include "ClauseViewController.h"

#include "AccountUi.h"

#include "kit/Button.h"
#include "kit/Fonts.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/NavigationController.h"
#include "kit/Screen.h"

#include "util/AppPaths.h"
#include "util/StringAdditions.h"

#include <QFile>
#include <QPlainTextEdit>

namespace {
constexpr const char* kClauseChinese = "clause/Clause_zh-Hans.txt";
constexpr const char* kClauseEnglish = "clause/Clause_en.txt";
}  // namespace

ClauseViewController::ClauseViewController(QObject* parent) : ViewController(parent)
{
    setObjectName("ClauseViewController");
}

QString ClauseViewController::clauseText()
{
    const std::string path =
        AppPaths::resourcePath(StringAdditions::isChineseInterface() ? kClauseChinese : kClauseEnglish);
    QFile file(QString::fromStdString(path));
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

    m_titleLabel = new Label(QRectF(0, 0, 200, 30), root);
    m_titleLabel->setObjectName("titleLabel");
    m_titleLabel->setText(AccountUi::text("User_protocol"));
    m_titleLabel->setFont(Fonts::systemFont(20));
    m_titleLabel->setTextAlignment(Qt::AlignHCenter);
    const QRectF bar = m_navBg->frame();
    const QSizeF size = m_titleLabel->frame().size();
    m_titleLabel->setFrame(QRectF(bar.left() + (bar.width() - size.width()) / 2,
                                  bar.top() + (bar.height() - size.height()) / 2, size.width(), size.height()));

    m_textView = new QPlainTextEdit(root);
    m_textView->setObjectName("textView");
    m_textView->setReadOnly(true);
    m_textView->setFont(Fonts::systemFont(14));
    m_textView->setPlainText(clauseText());
    View::setFrameOf(m_textView, QRectF(0, bar.bottom(), 320, Screen::isTall() ? kTextHeightTall : kTextHeightShort));

    m_backBtn = Button::createButtonOfBackType(AccountUi::text("Back_Btn_Nav"), 13);
    m_backBtn->setObjectName("backBtn");
    View::addSubview(root, m_backBtn);
    const QSizeF buttonSize = m_backBtn->frame().size();
    m_backBtn->setFrame(QRectF(bar.left() + 8, bar.top() + (bar.height() - buttonSize.height()) / 2,
                               buttonSize.width(), buttonSize.height()));
    m_backBtn->addTarget(Control::TouchUpInside, [this](Control*) { btnClick(); });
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
        navigation->setNavigationBarHidden(false);
        navigation->popViewController(true);
    }
}
