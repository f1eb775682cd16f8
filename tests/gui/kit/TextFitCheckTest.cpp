// The screen tests' text-fit check: which texts of a screen a user cannot read whole.
#include "GuiTestSupport.h"
#include "TextFitCheck.h"

#include "kit/AlertView.h"
#include "kit/Button.h"
#include "kit/Fonts.h"
#include "kit/Label.h"
#include "kit/ScrollView.h"
#include "kit/TextField.h"
#include "kit/View.h"
#include "kit/Window.h"

#include "util/LocalizedStrings.h"

#include <QFontMetricsF>
#include <QPointer>

#include <set>
#include <string>
#include <vector>

namespace {
using Fault = TextFitCheck::Fault;

class TextFitCheckTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        screen = new View(QRectF(0, 20, 320, 548));
        screen->setObjectName("screen");
        Window::mainWindow()->addSubview(screen);
    }
    // "<fault> <path>" of every problem, for comparing with a table's expectation.
    std::vector<std::string> found() const
    {
        std::vector<std::string> result;
        for (const auto& problem : TextFitCheck::problems(screen)) {
            static const char* names[] = {"wide", "tall", "lines", "cut", "overlap", "small"};
            result.push_back(std::string(names[int(problem.fault)]) + " " + problem.path.toStdString());
        }
        return result;
    }
    Label* label(const QRectF& frame, const QString& text, double fontSize = 15, int lines = 1, QWidget* parent = nullptr)
    {
        auto* made = new Label(frame, parent ? parent : screen);
        made->setObjectName("label");
        made->setFont(Fonts::systemFont(fontSize));
        made->setNumberOfLines(lines);
        made->setText(text);
        return made;
    }
    static double widthOf(const QString& text, double fontSize)
    {
        return QFontMetricsF(Fonts::systemFont(fontSize)).horizontalAdvance(text);
    }

    View* screen = nullptr;
};

TEST_F(TextFitCheckTest, LabelsAreMeasuredAtTheirFontInTheirFrame)
{
    const QString phrase = "Mot de passe oublié ?";
    const double phraseWidth = widthOf(phrase, 15);
    struct Case {
        const char* name;
        double width;
        double height;
        int lines;
        bool shrinks;
        QString text;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"one line that fits", phraseWidth + 2, 24, 1, false, phrase, {}},
        {"one line a little too long", phraseWidth - 4, 24, 1, false, phrase, {"wide screen/label"}},
        {"one line that may shrink to fit", phraseWidth * 0.8, 24, 1, true, phrase, {}},
        {"too long even at the smallest size", 20, 24, 1, true, phrase, {"wide screen/label", "small screen/label"}},
        {"letters taller than the frame", phraseWidth + 2, 8, 1, false, phrase, {"tall screen/label"}},
        {"two lines in a two-line label", phraseWidth * 0.7, 44, 2, false, phrase, {}},
        {"three lines in a two-line label", phraseWidth * 0.4, 70, 2, false, phrase, {"lines screen/label"}},
        {"wrapped text taller than the frame", phraseWidth * 0.4, 30, 0, false, phrase, {"tall screen/label"}},
        {"a word longer than a wrapped label", 40, 200, 0, false, "Ultracompressione", {"wide screen/label"}},
        {"text on several lines of its own", phraseWidth + 2, 24, 1, false, "a\nb\nc", {"tall screen/label"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Label* made = label(QRectF(10, 10, c.width, c.height), c.text, 15, c.lines);
        made->setAdjustsFontSizeToFitWidth(c.shrinks);
        EXPECT_EQ(found(), c.expected);
        delete made;
    }
}

TEST_F(TextFitCheckTest, AProblemNamesItsPlaceItsTextAndItsSizes)
{
    auto* form = new View(QRectF(0, 100, 320, 200), screen);
    form->setObjectName("form");
    auto* button = new Button(QRectF(20, 20, 60, 30), form);
    button->setObjectName("registBtn");
    button->setTitle(QString::fromUtf8("Регистрация"));
    const auto problems = TextFitCheck::problems(screen);
    ASSERT_EQ(problems.size(), 1u);
    const auto& problem = problems.front();
    EXPECT_EQ(problem.fault, Fault::TooWide);
    EXPECT_EQ(problem.path, "screen/form/registBtn/Label");
    EXPECT_EQ(problem.text, QString::fromUtf8("Регистрация"));
    EXPECT_EQ(problem.available, QRectF(0, 0, 60, 30));
    // The letters' ink: a little narrower than their advance, well wider than the button.
    EXPECT_GT(problem.drawn.width(), 60 + 10);
    EXPECT_LE(problem.drawn.width(), widthOf(problem.text, 15));
    EXPECT_TRUE(problem.describe().startsWith(QString::fromUtf8("too wide: screen/form/registBtn/Label \"Регистрация\" draws ")))
        << problem.describe().toStdString();

    button->setTitle("OK");
    EXPECT_TRUE(TextFitCheck::problems(screen).empty());
}

TEST_F(TextFitCheckTest, EnclosingViewsMustNotCutTheText)
{
    auto* row = new View(QRectF(0, 0, 200, 40), screen);
    row->setObjectName("row");
    // Centred in a frame that reaches past the row: its ends are cut off on both sides.
    Label* centred = label(QRectF(-60, 5, 320, 30), "Mot de passe oublié ?", 15, 1, row);
    centred->setTextAlignment(Qt::AlignHCenter);
    EXPECT_EQ(found(), std::vector<std::string>{});  // the short text stays inside the row
    centred->setText("Mot de passe oublié ? Cliquez ici");
    const auto problems = TextFitCheck::problems(screen);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems.front().fault, Fault::CutOff);
    EXPECT_EQ(problems.front().cutBy, "screen/row");
    delete row;

    // Content of a scroll view moves out of sight by design.
    auto* scroller = new ScrollView(QRectF(0, 0, 320, 100), screen);
    scroller->setContentSize(QSizeF(320, 400));
    label(QRectF(10, 300, 200, 30), "Below the fold", 15, 1, scroller->contentContainer());
    EXPECT_EQ(found(), std::vector<std::string>{});
}

TEST_F(TextFitCheckTest, TextsDrawnOverEachOtherAreReportedUnlessOnABackdropOfTheirOwn)
{
    // A bar: its title, centred, runs under the button at its left end.
    auto* bar = new View(QRectF(0, 0, 320, 44), screen);
    bar->setObjectName("bar");
    auto* back = new Button(QRectF(8, 7, 70, 30), bar);
    back->setObjectName("back");
    back->setTitle("Annuler");
    Label* title = label(QRectF(60, 0, 200, 44), "Changer le mot de passe", 20, 1, bar);
    title->setObjectName("title");
    title->setTextAlignment(Qt::AlignHCenter);
    const auto problems = TextFitCheck::problems(screen);
    ASSERT_EQ(problems.size(), 2u);  // the title is too wide, and drawn over the button's title
    EXPECT_EQ(problems[1].fault, Fault::Overlaps);
    EXPECT_EQ(problems[1].path, "screen/bar/title");
    EXPECT_EQ(problems[1].cutBy, "screen/bar/back/Label");
    title->setText("Mot de passe");
    EXPECT_EQ(found(), std::vector<std::string>{});

    // A list laid over a form on a white ground of its own hides the captions under it.
    auto* form = new View(QRectF(0, 100, 320, 200), screen);
    form->setObjectName("form");
    label(QRectF(20, 60, 200, 30), "Mot de passe", 15, 1, form)->setObjectName("caption");
    auto* list = new View(QRectF(10, 40, 300, 80), form);
    list->setObjectName("list");
    label(QRectF(20, 20, 200, 30), "grandmother", 15, 1, list)->setObjectName("name");
    EXPECT_EQ(found(), std::vector<std::string>{"overlap screen/form/list/name"});
    list->setBackgroundColor(Qt::white);
    EXPECT_EQ(found(), std::vector<std::string>{});
}

TEST_F(TextFitCheckTest, AnAlertsTextsAndButtonTitlesLieOnItsBoxWhichHidesThePageUnderIt)
{
    // A caption of the page where the alert's box comes, and one beside the box.
    label(QRectF(40, 240, 240, 30), "Consigne", 17)->setObjectName("underTheBox");
    label(QRectF(4, 500, 30, 20), "5", 15)->setObjectName("besideTheBox");
    QPointer<AlertView> alert = new AlertView("Mode", "Choisir le mode", nullptr, "OK", {"Plus tard"});
    alert->show();
    ASSERT_TRUE(alert->presentation());
    const QRectF box = alert->alertFrame();
    ASSERT_TRUE(box.contains(QRectF(40, 260, 240, 30).center()));
    EXPECT_TRUE(textFits(Window::mainWindow()));
    alert->dismissWithClickedButtonIndex(0, false);
    settle();

    // A word a little wider than the box runs off it, though not off the window; so does a
    // button title too long for its button even at the smallest size it shrinks to. (An alert
    // breaks a word too long for its box: here its message is a label that does not.)
    const int messageLetters = int((AlertView::kBoxWidth + 20) / widthOf("W", 14));
    const int titleLetters = int((AlertView::kBoxWidth + 20) / QFontMetricsF(Fonts::boldSystemFont(11)).horizontalAdvance("M"));
    alert = new AlertView("Mode", QString(messageLetters, QChar('W')), nullptr, QString(titleLetters, QChar('M')));
    alert->show();
    ASSERT_TRUE(alert->presentation());
    auto* unbroken = alert->presentation()->findChild<Label*>("alertMessage");
    ASSERT_TRUE(unbroken);
    unbroken->setBreaksLongWords(false);
    std::set<std::string> faults;
    for (const auto& problem : TextFitCheck::problems(Window::mainWindow())) {
        static const char* names[] = {"wide", "tall", "lines", "cut", "overlap", "small"};
        faults.insert(std::string(names[int(problem.fault)]) + " " + problem.path.section('/', 1).toStdString() + " "
                      + problem.cutBy.section('/', 1).toStdString());
    }
    for (const char* expected : {"wide alertView/alertMessage ", "cut alertView/alertMessage alertView[box]",
                                 "wide alertView/alertButton0/Label ", "cut alertView/alertButton0/Label alertView[box]"})
        EXPECT_EQ(faults.count(expected), 1u) << expected;
    EXPECT_EQ(faults.count("cut alertView/alertMessage alertView"), 0u);
    alert->dismissWithClickedButtonIndex(0, false);
    settle();
}

TEST_F(TextFitCheckTest, HiddenAndTransparentTextsAreNotSeen)
{
    Label* hidden = label(QRectF(0, 0, 10, 20), "Too long for ten points");
    hidden->setHidden(true);
    auto* faded = new View(QRectF(0, 100, 320, 100), screen);
    faded->setAlpha(0);
    label(QRectF(0, 0, 10, 20), "Too long for ten points", 15, 1, faded);
    EXPECT_EQ(found(), std::vector<std::string>{});
    faded->setAlpha(1);
    EXPECT_EQ(found(), std::vector<std::string>{"wide screen/View/label"});
}

TEST_F(TextFitCheckTest, FieldsAreMeasuredInTheirTextAreaWhileNotEdited)
{
    auto* field = new TextField(QRectF(20, 20, 160, 25), screen);
    field->setObjectName("userName");
    field->setFont(Fonts::systemFont(17));
    field->setPlaceholder("User");
    EXPECT_EQ(found(), std::vector<std::string>{});
    field->setPlaceholder("Nom d'utilisateur ou adresse");
    EXPECT_EQ(found(), std::vector<std::string>{"wide screen/userName"});

    field->setPlaceholder({});
    field->setText("mother");
    EXPECT_EQ(found(), std::vector<std::string>{});
    // A button laid into the field's right end takes its room from the text.
    auto* arrow = new Button(QRectF(135, 0, 25, 25), field);
    field->setText(QString("m").repeated(int((160 - 25 - 4) / widthOf("m", 17)) + 2));
    EXPECT_EQ(found(), std::vector<std::string>{"wide screen/userName"});
    arrow->setHidden(true);
    EXPECT_EQ(found(), std::vector<std::string>{});

    // While the user types, a long text scrolls in the field.
    field->setText(QString("m").repeated(40));
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    EXPECT_EQ(found(), std::vector<std::string>{});
    field->clearFocus();
    EXPECT_EQ(found(), std::vector<std::string>{"wide screen/userName"});

    // A masked password is a row of dots as long as the user made it, not a text to read.
    field->setEchoMode(QLineEdit::Password);
    EXPECT_EQ(found(), std::vector<std::string>{});
    field->setText({});
    field->setPlaceholder("Mot de passe de votre compte Norvo");
    EXPECT_EQ(found(), std::vector<std::string>{"wide screen/userName"});
}

TEST_F(TextFitCheckTest, NoTextIsDrawnUnderTheLeastReadableSize)
{
    const QString word = QString::fromUtf8("Повтор");
    const double minimum = TextFitCheck::kMinimumReadableSize;
    struct Case {
        const char* name;
        double fontSize;
        double width;      // of the label; 0: as wide as the word at its size, and a little more
        bool shrinks;
        double minimumFontSize;
        QTransform transform;  // of the view around the label
        double squeeze;        // sideways stretch of the view around the label
        std::vector<std::string> expected;
    };
    const QTransform none;
    const Case cases[] = {
        {"at the least readable size", minimum, 0, false, 6, none, 1, {}},
        {"a point under it", minimum - 1, 0, false, 6, none, 1, {"small screen/around/label"}},
        {"shrunk to fit, but not under it", 13, widthOf(word, minimum) + 1, true, 6, none, 1, {}},
        {"shrunk to fit under it", 13, widthOf(word, minimum) - 2, true, 6, none, 1, {"small screen/around/label"}},
        {"kept at it, too wide instead", 13, widthOf(word, minimum) - 2, true, minimum, none, 1, {"wide screen/around/label"}},
        {"drawn at half its size", 15, 0, false, 6, QTransform::fromScale(0.5, 0.5), 1, {"small screen/around/label"}},
        {"drawn twice as large", 6, 0, false, 6, QTransform::fromScale(2, 2), 1, {}},
        {"squeezed sideways", 15, 0, false, 6, none, 0.5, {"small screen/around/label"}},
        {"stretched sideways", 15, 0, false, 6, none, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* around = new View(QRectF(0, 100, 320, 100), screen);
        around->setObjectName("around");
        around->setTransform(c.transform);
        around->setSubviewScaleX(c.squeeze);
        const double width = c.width > 0 ? c.width : widthOf(word, c.fontSize) + 4;
        Label* made = label(QRectF(10, 10, width, 30), word, c.fontSize, 1, around);
        made->setAdjustsFontSizeToFitWidth(c.shrinks);
        made->setMinimumFontSize(c.minimumFontSize);
        EXPECT_EQ(found(), c.expected);
        delete around;
    }

    // A field's text and its placeholder alike; the problem names the size drawn.
    auto* field = new TextField(QRectF(20, 20, 200, 25), screen);
    field->setObjectName("userName");
    field->setFont(Fonts::systemFont(minimum - 1));
    field->setPlaceholder("User");
    const auto problems = TextFitCheck::problems(screen);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems.front().fault, Fault::TooSmall);
    EXPECT_DOUBLE_EQ(problems.front().drawnSize, minimum - 1);
    EXPECT_TRUE(problems.front().describe().startsWith("too small: screen/userName \"User\""))
        << problems.front().describe().toStdString();
    field->setFont(Fonts::systemFont(minimum));
    field->setText("mother");
    EXPECT_EQ(found(), std::vector<std::string>{});
}

TEST_F(TextFitCheckTest, EveryLanguageIsShownAndCheckedInTurn)
{
    // A button as wide as its English title, with the title read anew in each language.
    const double englishWidth = widthOf("Log in", 15);
    std::vector<std::string> shown;
    auto showButton = [&](double width) {
        return [&, width]() -> QWidget* {
            shown.push_back(LocalizedStrings::text("LOGON"));
            auto* button = new Button(QRectF(20, 20, width, 30), screen);
            button->setObjectName("loginButton");
            button->setTitle(QString::fromStdString(LocalizedStrings::text("LOGON")));
            return screen;
        };
    };
    auto takeDown = [&] { delete screen->findChild<Button*>("loginButton"); };

    const auto tight = textFitsInAllLanguages(showButton(englishWidth + 2), takeDown);
    ASSERT_FALSE(tight);
    const std::string message = tight.message();
    EXPECT_NE(message.find("[fr] too wide: screen/loginButton/Label \"Se connecter\""), std::string::npos) << message;
    EXPECT_EQ(message.find("[en]"), std::string::npos) << message;
    EXPECT_EQ(shown, (std::vector<std::string>{"登 录", "Log in", "Accedi", "Войти", "Entrar", "Se connecter"}));
    EXPECT_EQ(LocalizedStrings::text("LOGON"), "Log in");  // English again afterwards

    EXPECT_TRUE(textFitsInAllLanguages(showButton(200), takeDown));
}
}  // namespace
