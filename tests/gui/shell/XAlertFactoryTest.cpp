/*
 * Checks the alerts of XAlertFactory both as built objects and as boxes shown in the test window.
 * The table kCatalogue pairs a factory operation with its expected tag, button count and title;
 * the catalogue tests walk it, comparing the operation's alert with the one GetAlertByTag gives
 * for the tag, then checking translations and fit. Other tests cover tags that give nothing and
 * alerts built only by their own operation. The tests that tap or press keys pass a ClickRecorder
 * as the delegate, wait until the alert has its presentation, and compare the recorded button
 * index with the expected one.
 */
#include "GuiTestSupport.h"
#include "UserInput.h"

#include "shell/XAlertFactory.h"
#include "shell/XUIAlertView.h"

#include "kit/AlertViewDelegate.h"
#include "kit/Button.h"
#include "kit/Label.h"
#include "kit/Window.h"

#include "util/LocalizedStrings.h"


#include <QPointer>
#include <QTest>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
class XAlertFactoryTest : public GuiTest {};

using Maker = XUIAlertView* (*)(AlertViewDelegate*);

// Each operation of the catalogue, its tag and how the alert is built: one button or two, and
// whether it has a title (13301 has none; 13212 and 13213 show an empty one). The texts
// themselves come from the string tables; the checks below compare the two ways to an alert
// and check that every language translates them.
struct Entry {
    Maker make;
    // Expected on the alert that make builds, and also the key given to GetAlertByTag.
    int tag;
    // Counts the cancel button too: a row with 2 has cancel at index 0 and the other button at
    // index 1.
    int buttons;
    bool titled;
};

// A row here puts an alert under both catalogue tests. Tag 13211 has to stay out: GetAlertByTag
// gives nullptr for it, and the check on byTag would end the whole test.
const Entry kCatalogue[] = {
    {XAlertFactory::Wifi_Alert_Error_NoWifiSelectionWithDelegate, 13200, 1, true},
    {XAlertFactory::Wifi_Alert_Error_GetNoWifiDataWithDelegate, 13201, 1, true},
    {XAlertFactory::Wifi_Alert_Error_PWDOutOfRangWithDelegate, 13202, 1, true},
    {XAlertFactory::WIfi_Alert_Error_NOGroupSelectionWithDelegate, 13203, 1, true},
    {XAlertFactory::WIFI_Alert_Error_NGOutOfRangWithDelegate, 13204, 1, true},
    {XAlertFactory::Wifi_Alert_Error_GroupIsExistWithDelegate, 13205, 1, true},
    {XAlertFactory::WIFI_Alert_Error_NONickNameWithDelegate, 13206, 1, true},
    {XAlertFactory::WIFI_Alert_Error_NOCityNameWithDelegate, 13207, 1, true},
    {XAlertFactory::WIFI_Alert_Error_BindFaildWithDelegate, 13208, 1, true},
    {XAlertFactory::WIFI_Alert_Success_BindSuccessWithDelegate, 13209, 2, true},
    {XAlertFactory::ALVC_Alert_AiconCountBeyondMaxWithDelegate, 13212, 1, false},
    {XAlertFactory::ALVC_Alert_AiconLoginSessionTimeOutWithDelegate, 13213, 1, false},
    {XAlertFactory::ADGC_Alert_OneAirconCantAddGroupWidthDelegate, 13300, 1, true},
    {XAlertFactory::PushMessageWithDelegate, 13301, 1, false},
    {XAlertFactory::APPD_Alert_LoseConnectToServerWithDelegate, 13302, 1, true},
    {XAlertFactory::APPD_Alert_NetErrorOutWithDelegate, 13303, 1, true},
    {XAlertFactory::APPD_ALert_SynDataWithDelegate, 13304, 2, true},
    {XAlertFactory::AMVC_Alert_NOAirconNorGroupWithDelegate, 13305, 1, true},
    {XAlertFactory::AMVC_Alert_AllAirconErrorWidhDelegate, 13306, 1, true},
    {XAlertFactory::AMVC_Alert_WaitAirconTimeOutWithDelegate, 13307, 1, true},
    {XAlertFactory::AMVC_Alert_AudioFaildWithDelegate, 13308, 1, true},
    {XAlertFactory::AMVC_Alert_VirtualAirconNotSupportWithDelegate, 13309, 1, true},
    {XAlertFactory::MMVC_Alert_ConnectTimeOutWithDelegate, 13310, 1, true},
    {XAlertFactory::MMVC_Alert_NONetWorkWithDelegate, 13311, 1, true},
    {XAlertFactory::NGVC_Alert_NeedBindAirconWithDelegate, 13312, 2, true},
    {XAlertFactory::NGVC_Alert_NoAirconToOperationWithDelegate, 13313, 1, true},
    {XAlertFactory::POVC_Alert_ModifyToCloudModeWitthDelegate, 13314, 2, true},
    {XAlertFactory::POVC_Alert_MoifyCityOnVirtualAirconWithDelegate, 13315, 1, true},
    {XAlertFactory::SRVC_Alert_FunctionMustWithNetWorkWithDelegate, 13316, 1, true},
    {XAlertFactory::AFVC_Alert_AirconNORespondOrStageChangeWithDelegate, 13317, 1, true},
    {XAlertFactory::AFVC_Alert_AirconSelfCleanWithDelegate, 13318, 1, true},
    {XAlertFactory::ADPC_Alert_MustInputUsrNameWithDelegate, 13319, 1, true},
    {XAlertFactory::ANGD_Alert_MustInputGroupNameWithDelegate, 13320, 1, true},
    {XAlertFactory::ANGD_Alert_ExistTheSameGroupWithDelegate, 13321, 1, true},
    {XAlertFactory::ANGD_Alert_AddNewGroupFaildWitdhDelegate, 13322, 1, true},
    {XAlertFactory::ANGD_Alert_CantOperationNoNameGroupWithDelegate, 13323, 1, true},
    {XAlertFactory::ANGD_Alert_CantModifyGroupWhenNoConnectWithDelegate, 13324, 1, true},
    {XAlertFactory::ANGD_Alert_GroupNameOutOfRangWithDelegate, 13325, 1, true},
    {XAlertFactory::AMVC_Alert_AirconNotConnectWithDelegate, 13326, 1, true},
    {XAlertFactory::AMVC_Alert_NORightToDoThisWithDelegate, 13327, 1, true},
    {XAlertFactory::AMVC_Alert_NeeSelectNorvo_zACWithdelegate, 13328, 2, true},
    {XAlertFactory::ACPC_Alert_AssignFuncRightErrWithdelegate, 13329, 1, true},
    {XAlertFactory::ALVC_Alert_SureToDisBindAirconWithdelegate, 13330, 2, true},
    {XAlertFactory::ALVC_Alert_DisBindAirconFaildWithDelegate, 13331, 1, true},
    {XAlertFactory::ALVC_Alert_CantModifyCityWhenNoConnectWithDelegate, 13332, 1, true},
    {XAlertFactory::WIFI_Alert_SureToBindWithDelegate, 132010, 2, true},
};

// What a user reads on an alert, in order: title, message, buttons.
std::vector<QString> textsOf(const XUIAlertView& alert)
{
    // Title and message take the fixed places 0 and 1, so english[tag][1] is the message however
    // many buttons follow. An alert with two buttons gives four texts.
    std::vector<QString> texts{alert.title(), alert.message()};
    for (int i = 0; i < alert.numberOfButtons(); ++i)
        texts.push_back(alert.buttonTitleAtIndex(i));
    return texts;
}

TEST_F(XAlertFactoryTest, EveryCatalogueTagBuildsItsAlertInEveryLanguage)
{
    std::map<int, std::vector<QString>> english;
    // English must come first, because its round fills the map the other five compare with. With
    // another language ahead of it, english[e.tag] would create an empty vector and [1] would read
    // past its end.
    for (const char* language : {"en", "zh-Hans", "it", "ru", "es", "fr"}) {
        setLanguage(language);
        for (const Entry& e : kCatalogue) {
            SCOPED_TRACE(std::string(language) + " " + std::to_string(e.tag));
            // These alerts are never shown, so the test owns and frees them. The tests that do
            // show an alert watch it through a QPointer instead.
            std::unique_ptr<XUIAlertView> made(e.make(nullptr));
            std::unique_ptr<XUIAlertView> byTag(XAlertFactory::GetAlertByTag(e.tag, nullptr));
            // A failure here ends the whole test, not just this row, since the checks below
            // dereference both pointers.
            ASSERT_NE(made, nullptr);
            ASSERT_NE(byTag, nullptr);
            EXPECT_EQ(made->tag(), e.tag);
            EXPECT_EQ(byTag->tag(), e.tag);
            // The operation and the tag give the same alert.
            EXPECT_EQ(textsOf(*byTag), textsOf(*made));
            EXPECT_EQ(made->numberOfButtons(), e.buttons);
            EXPECT_EQ(made->cancelButtonIndex(), 0);
            if (e.buttons == 2) {
                EXPECT_EQ(made->firstOtherButtonIndex(), 1);
            }
            // isEmpty() is true for a null QString as well, so 13301, 13212 and 13213 all pass
            // here with titled false. The next check tells the null title from the two empty ones.
            EXPECT_EQ(!made->title().isEmpty(), e.titled);
            EXPECT_EQ(made->title().isNull(), e.tag == 13301);  // the push alert has no title at all
            EXPECT_EQ(made->message().isEmpty(), e.tag == 13301);
            for (int i = 0; i < made->numberOfButtons(); ++i)
                EXPECT_FALSE(made->buttonTitleAtIndex(i).isEmpty()) << i;

            // Every text is translated: a message other languages kept in English would show
            // untranslated (a missing key falls back to English), and the Chinese and Russian
            // tables write titles and messages in their own scripts.
            const std::vector<QString> texts = textsOf(*made);
            if (std::string(language) == "en") {
                // The English round only records its texts; going on would compare the message
                // with itself.
                english[e.tag] = texts;
                continue;
            }
            // Only the message has to differ from the English one. Titles are covered by the
            // script check below, and that only for Chinese and Russian.
            if (!made->message().isEmpty()) {
                EXPECT_NE(made->message(), english[e.tag][1]);
            }
            const bool ownScript = std::string(language) == "zh-Hans" || std::string(language) == "ru";
            // (Buttons may keep a borrowed word: the Russian "OK".)
            for (const QString& text : {made->title(), made->message()}) {
                // all_of is true over no characters, so an empty title, such as that of 13212,
                // would count as Latin only and fail.
                if (ownScript && !text.isEmpty()) {
                    // Code points below 0x250 take in the Latin letters with their accents, digits
                    // and common punctuation; Cyrillic starts at 0x400 and Chinese characters lie
                    // far above. One such character is enough to pass, so a Russian text may
                    // contain a Latin word.
                    const bool latinOnly = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x250; });
                    EXPECT_FALSE(latinOnly) << text.toStdString();
                }
            }
        }
    }
}

TEST_F(XAlertFactoryTest, TagsOutsideTheCatalogueGiveNothing)
{
    // 13210 and 13211 lie in the table's gap between 13209 and 13212. 13199, 13333 and 132011 are
    // one step outside 13200, 13332 and 132010, which catches a range check that is off by one.
    for (int tag : {13210, 13211, 0, -1, 13333, 13199, 132011})
        EXPECT_EQ(XAlertFactory::GetAlertByTag(tag, nullptr), nullptr) << tag;
}

// Neither alert can be fetched back by its tag: the test above expects nullptr for both 13211 and
// 0.
TEST_F(XAlertFactoryTest, EntriesBuiltOnlyByTheirOperation)
{
    std::unique_ptr<XUIAlertView> another(XAlertFactory::WIFI_Alert_BTN_BindAnotherAirconWithDelegate(nullptr));
    EXPECT_EQ(another->tag(), 13211);
    EXPECT_EQ(another->numberOfButtons(), 2);
    std::unique_ptr<XUIAlertView> refused(XAlertFactory::AMVC_Alert_SettingAirconInvalidWithDelegate(nullptr));
    EXPECT_EQ(refused->tag(), 0);
    EXPECT_TRUE(refused->title().isNull());
    // Compared through the string table and not with a literal, so the check holds in whichever
    // language is set.
    EXPECT_EQ(refused->message(), QString::fromStdString(LocalizedStrings::text("Setting failed")));
    EXPECT_EQ(refused->buttonTitleAtIndex(0), QString::fromStdString(LocalizedStrings::text("AllAirconErrorButton")));
}

// Keeps every reported index in order, so comparing with a vector of one element also proves that
// the click was reported only once.
class ClickRecorder : public AlertViewDelegate {
public:
    void alertViewClickedButtonAtIndex(AlertView*, int buttonIndex) override { clicked.push_back(buttonIndex); }
    std::vector<int> clicked;
};

// The texts the labels of the alert's box show, top to bottom.
QStringList shownTexts(const AlertView& alert)
{
    QList<Label*> labels = alert.presentation()->findChildren<Label*>();
    // The labels may have different parents, which makes their own y values incomparable, so the
    // top edges are compared in global coordinates.
    std::sort(labels.begin(), labels.end(), [](Label* a, Label* b) { return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y(); });
    QStringList texts;
    for (Label* label : labels) {
        // isVisibleTo() asks whether the label, or a parent between it and the window, is hidden,
        // so a label inside a hidden part of the box is left out.
        if (label->isVisibleTo(Window::mainWindow()) && !label->text().isEmpty())
            texts << label->text();
    }
    return texts;
}

TEST_F(XAlertFactoryTest, AnAlertShowsItsTranslatedTextsOnScreenAndAnswersATapOnItsButton)
{
    struct Case {
        const char* language;
        int tag;
        int tappedButton;
    };
    // The first alert has two buttons and is tapped on the other one, the second has a single
    // button at index 0, so both indexes are tried.
    for (const Case& c : {Case{"zh-Hans", 13330, 1}, Case{"ru", 13305, 0}}) {
        SCOPED_TRACE(c.language);
        setLanguage(c.language);
        // The alert holds its delegate without owning it, so the recorder has to live until the
        // alert is gone, at the end of this pass.
        ClickRecorder recorder;
        QPointer<XUIAlertView> alert = XAlertFactory::GetAlertByTag(c.tag, &recorder);
        ASSERT_NE(alert, nullptr);
        alert->show();
        // Runs the event loop for up to 10 seconds. The QPointer is tested first because the alert
        // could be freed meanwhile, and the presentation is waited for because the labels are read
        // from it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return alert && alert->isVisible() && alert->presentation(); }, 10000));
        // The box lies inside the window, with the title and the message on it.
        const QRectF box = alert->alertFrame();
        EXPECT_FALSE(box.isEmpty());
        EXPECT_TRUE(QRectF(Window::mainWindow()->rect()).contains(box));
        EXPECT_TRUE(shownTexts(*alert).contains(alert->title()));
        EXPECT_TRUE(shownTexts(*alert).contains(alert->message()));
        EXPECT_TRUE(textFits(alert->presentation()));
        saveScreenshot(Window::mainWindow(), QString("xalert_%1_%2").arg(c.tag).arg(c.language));
        // A tap on the button, where the user sees it, answers the delegate and takes the alert away.
        Button* button = alert->buttonAtIndex(c.tappedButton);
        ASSERT_NE(button, nullptr);
        // The tap goes to the button's place on screen, so it is sent only once the button can be
        // reached there.
        ASSERT_TRUE(UserInput::waitUntilReachable(button));
        UserInput::tap(button);
        // Checked without waiting: the delegate has to hear of the click during the tap itself,
        // and only the disappearance below may take time.
        EXPECT_EQ(recorder.clicked, std::vector<int>{c.tappedButton});
        // Freed and merely hidden both count as gone; the QPointer turns null in the first case.
        QTRY_VERIFY_WITH_TIMEOUT(alert.isNull() || !alert->isVisible(), 10000);
        EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
        settle();
    }
}
// The cloud-mode alert's cancel button opens the city picker: a user who dismisses the alert
// from the keyboard, with Escape or Return, keeps the city ("OK"), as every other alert's keys
// change nothing; a tap on "Change city" still changes it.
TEST_F(XAlertFactoryTest, TheCloudModeAlertsKeysKeepTheCity)
{
    struct Case {
        const char* name;
        Qt::Key key;
        // The index of the button to tap, or -1 when the case presses its key instead.
        int tapped;
        int pressed;
    };
    const Case cases[] = {
        {"Escape", Qt::Key_Escape, -1, XAlertFactory::kCloudModeOkIndex},
        {"Return", Qt::Key_Return, -1, XAlertFactory::kCloudModeOkIndex},
        {"a tap on Change city", Qt::Key_unknown, XAlertFactory::kCloudModeChangeCityIndex,
         XAlertFactory::kCloudModeChangeCityIndex},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClickRecorder recorder;
        QPointer<XUIAlertView> alert = XAlertFactory::GetAlertByTag(13314, &recorder);
        ASSERT_NE(alert, nullptr);
        // Ties the constant to the button's text. If the two buttons changed places, the tap case
        // could still match by index while pressing the wrong one.
        EXPECT_EQ(alert->buttonTitleAtIndex(XAlertFactory::kCloudModeChangeCityIndex),
                  QString::fromStdString(LocalizedStrings::text("CloudModeLeftButton")));
        alert->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return alert && alert->isVisible() && alert->presentation(); }, 10000));
        // The test is >= 0 and not > 0 because Change city is the cancel button, which has index
        // 0.
        if (c.tapped >= 0)
            UserInput::tap(alert->buttonAtIndex(c.tapped));
        else
            UserInput::keyClick(c.key);
        EXPECT_EQ(recorder.clicked, std::vector<int>{c.pressed});
        QTRY_VERIFY_WITH_TIMEOUT(alert.isNull() || !alert->isVisible(), 10000);
        // An alert that is hidden but not yet freed must not keep the on-show slot, or the next
        // case's alert would be dropped. The clicks have been compared by now, so this call cannot
        // disturb them.
        if (alert)
            alert->dismissWithNoneClicked();
        settle();
    }
}

TEST_F(XAlertFactoryTest, EveryCatalogueAlertFitsItsTextsAndButtonTitlesInAllSixLanguages)
{
    for (const Entry& e : kCatalogue) {
        SCOPED_TRACE(e.tag);
        // Shared by the two functions below: the first puts the alert in, the second dismisses it
        // if it still exists.
        QPointer<XUIAlertView> alert;
        EXPECT_TRUE(textFitsInAllLanguages(
            [&]() -> QWidget* {
                // Built inside the function and not ahead of it, so that each language gets an
                // alert with its own texts.
                alert = XAlertFactory::GetAlertByTag(e.tag, nullptr);
                if (!alert)
                    return nullptr;
                alert->show();
                return alert->presentation();
            },
            [&] {
                // Index 0 exists on every catalogue alert, and with a null delegate nobody acts on
                // the answer.
                if (alert)
                    alert->dismissWithClickedButtonIndex(0, false);
            },
            e.tag == 13314 ? QString("xalert_%1").arg(e.tag) : QString()));
        settle();
        // An alert left over from one tag would hold the slot and keep the next tag's alert from
        // showing.
        EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
    }
}
}  // namespace
