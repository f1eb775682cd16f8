#include "GuiTestSupport.h"

#include "shell/XAlertFactory.h"
#include "shell/XUIAlertView.h"

#include "kit/Window.h"

#include "util/LocalizedStrings.h"


#include <memory>

namespace {
class XAlertFactoryTest : public GuiTest {};

struct Entry {
    int tag;
    const char* title;  // nullptr: none; "": the literal empty text
    const char* message;
    const char* cancel;
    const char* other;
};

// The catalogue, written out once more as the test's own expectation.
const Entry kCatalogue[] = {
    {13200, "FW_NO_SEL_TITLE", "FW_NO_SEL_MESSAGE", "FW_NO_SEL_BUTTON", nullptr},
    {13201, "FW_ERR_TITLE", "FW_ERR_MESSAGE", "FW_ERR_OK", nullptr},
    {13202, "PWDOutOfRangTitle", "PWDOutOfRangMessage", "PWDOutOfRangButton", nullptr},
    {13203, "NOGroupSelectionTitle", "NOGroupSelectionMessage", "NOGroupSelectionButton", nullptr},
    {13204, "NGOutOfRangTitle", "NGOutOfRangMessage", "NGOutOfRangButton", nullptr},
    {13205, "GroupNameIsExistTitle", "GroupNameIsExistMessage", "GroupNameIsExistButton", nullptr},
    {13206, "NONickNameTitle", "NONickNameMessage", "NONickNameButton", nullptr},
    {13207, "NOCityNameTitle", "NOCityNameMessage", "NOCityNameButton", nullptr},
    {13208, "BindFaildTitle", "BindFaildMessage", "BindFaildButton", nullptr},
    {13209, "BindSuccessTitle", "BindSuccessMessage", "BindSuccessLeftButton", "BindSuccessRightButton"},
    {13212, "", "airconOver16CannotAdd", "sure", nullptr},
    {13213, "", "connetTimeOutReLogin", "sure", nullptr},
    {13300, "OneAirconCantAddGroupTitle", "OneAirconCantAddGroupMessage", "OneAirconCantAddGroupButton", nullptr},
    {13301, nullptr, nullptr, "PushMessageButton", nullptr},
    {13302, "LoseConnectToServerTitle", "LoseConnectToServerMessage", "LoseConnectToServerButton", nullptr},
    {13303, "NetErrorOutTitle", "NetErrorOutMessage", "NetErrorOutButton", nullptr},
    {13304, "SynDataTitle", "SynDataMessage", "SynDataLeftButton", "SynDataRightButton"},
    {13305, "NOAirconNorGroupTitle", "NOAirconNorGroupMessage", "NOAirconNorGroupButton", nullptr},
    {13306, "AllAirconErrorTitle", "AllAirconErrorMessage", "AllAirconErrorButton", nullptr},
    {13307, "WaitAirconTimeOutTitle", "WaitAirconTimeOutMessage", "WaitAirconTimeOutButton", nullptr},
    {13308, "AudioFaildTitle", "AudioFaildMessage", "AudioFaildButton", nullptr},
    {13309, "VirtualAirconNotSupportTitle", "VirtualAirconNotSupportMessage", "VirtualAirconNotSupportButton", nullptr},
    {13310, "ConnectTimeOutTitle", "ConnectTimeOutMessage", "ConnectTimeOutButton", nullptr},
    {13311, "NONetWorkTitle", "NONetWorkMessage", "NONetWorkButton", nullptr},
    {13312, "NeedBindAirconTitle", "NeedBindAirconMessage", "NeedBindAirconLeftButton", "NeedBindAirconRightButton"},
    {13313, "NOAirconToOperationTitle", "NOAirconToOperationMessage", "NOAirconToOperationButton", nullptr},
    {13314, "CloudModeTitle", "CloudModeMessage", "CloudModeLeftButton", "CloudModeRightButton"},
    {13315, "MoifyCityOnVirtualAirconTitle", "MoifyCityOnVirtualAirconMessage", "MoifyCityOnVirtualAirconButton", nullptr},
    {13316, "FunctionMustWithNetWorkTitle", "FunctionMustWithNetWorkMessage", "FunctionMustWithNetWorkButton", nullptr},
    {13317, "AirconNORespondOrStageChangeTitle", "AirconNORespondOrStageChangeMessage", "AirconNORespondOrStageChangeButton", nullptr},
    {13318, "AirconSelfCleanTitle", "AirconSelfCleanMessage", "AirconSelfCleanButton", nullptr},
    {13319, "MustInputUsrNameTitle", "MustInputUsrNameMessage", "MustInputUsrNameButton", nullptr},
    {13320, "MustInputGroupNameTitle", "MustInputGroupNameMessage", "MustInputGroupNameButton", nullptr},
    {13321, "ExistTheSameGroupTitle", "ExistTheSameGroupMessage", "ExistTheSameGroupButton", nullptr},
    {13322, "AddNewGroupFaildTitle", "AddNewGroupFaildMessage", "AddNewGroupFaildButton", nullptr},
    {13323, "CantOperationNoNameGroupTitle", "CantOperationNoNameGroupMessage", "CantOperationNoNameGroupButton", nullptr},
    {13324, "CantModifyWhenNoConnectTitle", "CantModifyWhenNoConnectMessage", "CantModifyWhenNoConnectButton", nullptr},
    {13325, "GroupNameOutOfRangTitle", "GroupNameOutOfRangMessage", "GroupNameOutOfRangButton", nullptr},
    {13326, "AirconNotConnectTitle", "AirconNotConnectMessage", "AirconNotConnectRightButton", nullptr},
    {13327, "NORightToDoThisTitle", "NORightToDoThisMessage", "NORightToDoThisButton", nullptr},
    {13328, "BTN_NeedSelectNorvo_zACTitle", "BTN_NeedSelectNorvo_zACMessage", "BTN_NeedSelectNorvo_zACLeftButton", "BTN_NeedSelectNorvo_zACRightButton"},
    {13329, "AssighFuncRightErrTitle", "AssighFuncRightErrMessage", "AssighFuncRightErrButton", nullptr},
    {13330, "SureToDisBindAirconTitle", "SureToDisBindAirconMessage", "SureToDisBindAirconLeftButton", "SureToDisBindAirconRightButton"},
    {13331, "DisBindAirconFaildTitle", "DisBindAirconFaildMessage", "DisBindAirconFaildButton", nullptr},
    {13332, "CantModifyCityWhenNoConnectTitle", "CantModifyCityWhenNoConnectMessage", "CantModifyCityWhenNoConnectButton", nullptr},
    {132010, "SureToBindTitle", "SureToBindMessage", "SureToBindLeftButton", "SureToBindRightButton"},
};

QString expected(const char* key)
{
    if (!key)
        return {};
    return *key ? QString::fromStdString(LocalizedStrings::text(key)) : QString("");
}

TEST_F(XAlertFactoryTest, EveryCatalogueTagBuildsItsAlertInEveryLanguage)
{
    for (const char* language : {"en", "zh-Hans", "it", "ru", "es", "fr"}) {
        setLanguage(language);
        for (const Entry& e : kCatalogue) {
            SCOPED_TRACE(std::string(language) + " " + std::to_string(e.tag));
            std::unique_ptr<XUIAlertView> alert(XAlertFactory::GetAlertByTag(e.tag, nullptr));
            ASSERT_NE(alert, nullptr);
            EXPECT_EQ(alert->tag(), e.tag);
            EXPECT_EQ(alert->title(), expected(e.title));
            EXPECT_EQ(alert->title().isNull(), e.title == nullptr);
            EXPECT_EQ(alert->message(), expected(e.message));
            EXPECT_EQ(alert->numberOfButtons(), e.other ? 2 : 1);
            EXPECT_EQ(alert->cancelButtonIndex(), 0);
            EXPECT_EQ(alert->buttonTitleAtIndex(0), expected(e.cancel));
            if (e.other) {
                EXPECT_EQ(alert->firstOtherButtonIndex(), 1);
                EXPECT_EQ(alert->buttonTitleAtIndex(1), expected(e.other));
            }
            // Every text is translated: no key shows as itself.
            for (const char* key : {e.title, e.message, e.cancel, e.other}) {
                if (key && *key) {
                    EXPECT_NE(expected(key), QString(key)) << key;
                }
            }
        }
    }
}

TEST_F(XAlertFactoryTest, TagsOutsideTheCatalogueGiveNothing)
{
    for (int tag : {13210, 13211, 0, -1, 13333, 13199, 132011})
        EXPECT_EQ(XAlertFactory::GetAlertByTag(tag, nullptr), nullptr) << tag;
}

TEST_F(XAlertFactoryTest, EntriesBuiltOnlyByTheirOperation)
{
    std::unique_ptr<XUIAlertView> another(XAlertFactory::WIFI_Alert_BTN_BindAnotherAirconWithDelegate(nullptr));
    EXPECT_EQ(another->tag(), 13211);
    EXPECT_EQ(another->numberOfButtons(), 2);
    std::unique_ptr<XUIAlertView> refused(XAlertFactory::AMVC_Alert_SettingAirconInvalidWithDelegate(nullptr));
    EXPECT_EQ(refused->tag(), 0);
    EXPECT_TRUE(refused->title().isNull());
    EXPECT_EQ(refused->message(), QString::fromStdString(LocalizedStrings::text("Setting failed")));
    EXPECT_EQ(refused->buttonTitleAtIndex(0), QString::fromStdString(LocalizedStrings::text("AllAirconErrorButton")));
}

TEST_F(XAlertFactoryTest, ChineseAlertOnScreen)
{
    setLanguage("zh-Hans");
    XUIAlertView* alert = XAlertFactory::GetAlertByTag(13330, nullptr);
    alert->show();
    saveScreenshot(Window::mainWindow(), "xalert_13330_zh-Hans");
    alert->dismissWithNoneClicked();
    setLanguage("ru");
    alert = XAlertFactory::GetAlertByTag(13305, nullptr);
    alert->show();
    saveScreenshot(Window::mainWindow(), "xalert_13305_ru");
    alert->dismissWithNoneClicked();
}
}  // namespace
