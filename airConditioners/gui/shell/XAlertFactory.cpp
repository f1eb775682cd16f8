/*
 * Builds the app's ready-made alerts, one method for each situation. Every method except the
 * lookup passes a tag and four text keys to make(), which has textOf() turn the keys into words
 * and hands back a new alert with the tag and the caller's delegate. The factory neither shows the
 * alert nor keeps a pointer to it. GetAlertByTag() goes the other way, from a tag to a new alert.
 * Nothing is cached here, so the texts are looked up again at each call.
 */
#include "XAlertFactory.h"

#include "XUIAlertView.h"

#include "util/LocalizedStrings.h"

#include <QStringList>

namespace {
// A key of nullptr means no text at all; the empty key is the literal empty text.
constexpr const char* kNone = nullptr;
constexpr const char* kEmpty = "";

// What make() needs for one alert. The strings are keys for textOf(), not the words on screen. The
// methods below fill the struct by position, so swapping title and message would still compile and
// show each in the other's place.
struct Entry {
    int tag;
    const char* title;
    const char* message;
    // Every row in this file names a key here, and make() passes it on without testing for kNone.
    const char* cancelButton;
    // kNone leaves the cancel button as the only one. Rows with two buttons put their left key in
    // cancelButton and their right key here.
    const char* otherButton;
};

// Tells apart two kinds of missing text. The title of 13301 is kNone and becomes a null QString,
// for which isNull() and isEmpty() are both true; the title of 13212 is kEmpty and becomes a text
// that is empty but not null.
QString textOf(const char* key)
{
    // This test comes first because the next one reads the key's first character, which a null
    // pointer does not have.
    if (!key)
        return {};
    if (!*key)
        return QString("");
    // fromStdString() reads the bytes as UTF-8, so the localized texts have to arrive in that
    // encoding.
    return QString::fromStdString(LocalizedStrings::text(key));
}

// The one place where alerts are created, so a change here reaches every method below. The
// delegate is passed on untouched.
XUIAlertView* make(const Entry& entry, AlertViewDelegate* delegate)
{
    QStringList others;
    // For kNone the list has to stay empty. Adding textOf(kNone) would put a null text into it,
    // and the alert would be given one other button instead of none.
    if (entry.otherButton)
        others << textOf(entry.otherButton);
    auto* alert = new XUIAlertView(textOf(entry.title), textOf(entry.message), delegate, textOf(entry.cancelButton), others);
    // The tag is set before the alert is returned, so the caller never sees it without its number.
    alert->setTag(entry.tag);
    return alert;
}
}  // namespace

// The keys of this alert and the next start with FW_ and do not follow the method names, so search
// for the keys when changing the texts.
XUIAlertView* XAlertFactory::Wifi_Alert_Error_NoWifiSelectionWithDelegate(AlertViewDelegate* delegate)
{
    return make({13200, "FW_NO_SEL_TITLE", "FW_NO_SEL_MESSAGE", "FW_NO_SEL_BUTTON", kNone}, delegate);
}

XUIAlertView* XAlertFactory::Wifi_Alert_Error_GetNoWifiDataWithDelegate(AlertViewDelegate* delegate)
{
    return make({13201, "FW_ERR_TITLE", "FW_ERR_MESSAGE", "FW_ERR_OK", kNone}, delegate);
}

// Keys are looked up exactly as spelled, "Rang" included. A new spelling here has to be made in
// the localized strings as well.
XUIAlertView* XAlertFactory::Wifi_Alert_Error_PWDOutOfRangWithDelegate(AlertViewDelegate* delegate)
{
    return make({13202, "PWDOutOfRangTitle", "PWDOutOfRangMessage", "PWDOutOfRangButton", kNone}, delegate);
}

XUIAlertView* XAlertFactory::WIfi_Alert_Error_NOGroupSelectionWithDelegate(AlertViewDelegate* delegate)
{
    return make({13203, "NOGroupSelectionTitle", "NOGroupSelectionMessage", "NOGroupSelectionButton", kNone}, delegate);
}

XUIAlertView* XAlertFactory::WIFI_Alert_Error_NGOutOfRangWithDelegate(AlertViewDelegate* delegate)
{
    return make({13204, "NGOutOfRangTitle", "NGOutOfRangMessage", "NGOutOfRangButton", kNone}, delegate);
}

// Has its own tag and keys, apart from those of 13321, which also concerns an existing group.
// Rewording one leaves the other as it was.
XUIAlertView* XAlertFactory::Wifi_Alert_Error_GroupIsExistWithDelegate(AlertViewDelegate* delegate)
{
    return make({13205, "GroupNameIsExistTitle", "GroupNameIsExistMessage", "GroupNameIsExistButton", kNone}, delegate);
}

XUIAlertView* XAlertFactory::WIFI_Alert_Error_NONickNameWithDelegate(AlertViewDelegate* delegate)
{
    return make({13206, "NONickNameTitle", "NONickNameMessage", "NONickNameButton", kNone}, delegate);
}

XUIAlertView* XAlertFactory::WIFI_Alert_Error_NOCityNameWithDelegate(AlertViewDelegate* delegate)
{
    return make({13207, "NOCityNameTitle", "NOCityNameMessage", "NOCityNameButton", kNone}, delegate);
}

XUIAlertView* XAlertFactory::WIFI_Alert_Error_BindFaildWithDelegate(AlertViewDelegate* delegate)
{
    return make({13208, "BindFaildTitle", "BindFaildMessage", "BindFaildButton", kNone}, delegate);
}

// A row with two buttons: the left key becomes the cancel button and the right key the single
// entry in the list of others.
XUIAlertView* XAlertFactory::WIFI_Alert_Success_BindSuccessWithDelegate(AlertViewDelegate* delegate)
{
    return make({13209, "BindSuccessTitle", "BindSuccessMessage", "BindSuccessLeftButton", "BindSuccessRightButton"}, delegate);
}

XUIAlertView* XAlertFactory::WIFI_Alert_BTN_BindAnotherAirconWithDelegate(AlertViewDelegate* delegate)
{
    return make({13211, "BindAnotherAirconTitle", "BindAnotherAirconMessage", "BindAnotherAirconLeftButton", "BindAnotherAirconRightButton"}, delegate);
}

// The 16 in the message key is only part of a name. No count is checked here, so the caller
// decides when the limit is passed.
XUIAlertView* XAlertFactory::ALVC_Alert_AiconCountBeyondMaxWithDelegate(AlertViewDelegate* delegate)
{
    return make({13212, kEmpty, "airconOver16CannotAdd", "sure", kNone}, delegate);
}

// Shares the button key "sure" with 13212, so a new text for that key changes both alerts.
XUIAlertView* XAlertFactory::ALVC_Alert_AiconLoginSessionTimeOutWithDelegate(AlertViewDelegate* delegate)
{
    return make({13213, kEmpty, "connetTimeOutReLogin", "sure", kNone}, delegate);
}

XUIAlertView* XAlertFactory::ADGC_Alert_OneAirconCantAddGroupWidthDelegate(AlertViewDelegate* delegate)
{
    return make({13300, "OneAirconCantAddGroupTitle", "OneAirconCantAddGroupMessage", "OneAirconCantAddGroupButton", kNone}, delegate);
}

// Title and message go in as null texts: the factory supplies only the button and the tag.
XUIAlertView* XAlertFactory::PushMessageWithDelegate(AlertViewDelegate* delegate)
{
    return make({13301, kNone, kNone, "PushMessageButton", kNone}, delegate);
}

XUIAlertView* XAlertFactory::APPD_Alert_LoseConnectToServerWithDelegate(AlertViewDelegate* delegate)
{
    return make({13302, "LoseConnectToServerTitle", "LoseConnectToServerMessage", "LoseConnectToServerButton", kNone}, delegate);
}

XUIAlertView* XAlertFactory::APPD_Alert_NetErrorOutWithDelegate(AlertViewDelegate* delegate)
{
    return make({13303, "NetErrorOutTitle", "NetErrorOutMessage", "NetErrorOutButton", kNone}, delegate);
}

// The delegate gets a real choice here, as there are two buttons, so it has to look at which one
// was pressed.
XUIAlertView* XAlertFactory::APPD_ALert_SynDataWithDelegate(AlertViewDelegate* delegate)
{
    return make({13304, "SynDataTitle", "SynDataMessage", "SynDataLeftButton", "SynDataRightButton"}, delegate);
}

XUIAlertView* XAlertFactory::AMVC_Alert_NOAirconNorGroupWithDelegate(AlertViewDelegate* delegate)
{
    return make({13305, "NOAirconNorGroupTitle", "NOAirconNorGroupMessage", "NOAirconNorGroupButton", kNone}, delegate);
}

XUIAlertView* XAlertFactory::AMVC_Alert_AllAirconErrorWidhDelegate(AlertViewDelegate* delegate)
{
    return make({13306, "AllAirconErrorTitle", "AllAirconErrorMessage", "AllAirconErrorButton", kNone}, delegate);
}

XUIAlertView* XAlertFactory::AMVC_Alert_WaitAirconTimeOutWithDelegate(AlertViewDelegate* delegate)
{
    return make({13307, "WaitAirconTimeOutTitle", "WaitAirconTimeOutMessage", "WaitAirconTimeOutButton", kNone}, delegate);
}

XUIAlertView* XAlertFactory::AMVC_Alert_AudioFaildWithDelegate(AlertViewDelegate* delegate)
{
    return make({13308, "AudioFaildTitle", "AudioFaildMessage", "AudioFaildButton", kNone}, delegate);
}

XUIAlertView* XAlertFactory::AMVC_Alert_VirtualAirconNotSupportWithDelegate(AlertViewDelegate* delegate)
{
    return make({13309, "VirtualAirconNotSupportTitle", "VirtualAirconNotSupportMessage", "VirtualAirconNotSupportButton", kNone}, delegate);
}

XUIAlertView* XAlertFactory::MMVC_Alert_ConnectTimeOutWithDelegate(AlertViewDelegate* delegate)
{
    return make({13310, "ConnectTimeOutTitle", "ConnectTimeOutMessage", "ConnectTimeOutButton", kNone}, delegate);
}

XUIAlertView* XAlertFactory::MMVC_Alert_NONetWorkWithDelegate(AlertViewDelegate* delegate)
{
    return make({13311, "NONetWorkTitle", "NONetWorkMessage", "NONetWorkButton", kNone}, delegate);
}

XUIAlertView* XAlertFactory::NGVC_Alert_NeedBindAirconWithDelegate(AlertViewDelegate* delegate)
{
    return make({13312, "NeedBindAirconTitle", "NeedBindAirconMessage", "NeedBindAirconLeftButton", "NeedBindAirconRightButton"}, delegate);
}

XUIAlertView* XAlertFactory::NGVC_Alert_NoAirconToOperationWithDelegate(AlertViewDelegate* delegate)
{
    return make({13313, "NOAirconToOperationTitle", "NOAirconToOperationMessage", "NOAirconToOperationButton", kNone}, delegate);
}

// The only alert that is changed after make() returns, which is why it is held in a variable
// first.
XUIAlertView* XAlertFactory::POVC_Alert_ModifyToCloudModeWitthDelegate(AlertViewDelegate* delegate)
{
    XUIAlertView* alert =
        make({13314, "CloudModeTitle", "CloudModeMessage", "CloudModeLeftButton", "CloudModeRightButton"}, delegate);
    // Its cancel button changes the city (it opens the city picker); a user who dismisses the
    // alert from the keyboard keeps the city, as "OK" does.
    alert->setKeyButtonIndex(kCloudModeOkIndex);
    return alert;
}

// The keys are spelled "Moify", like the method name, and have to match the localized strings
// letter for letter.
XUIAlertView* XAlertFactory::POVC_Alert_MoifyCityOnVirtualAirconWithDelegate(AlertViewDelegate* delegate)
{
    return make({13315, "MoifyCityOnVirtualAirconTitle", "MoifyCityOnVirtualAirconMessage", "MoifyCityOnVirtualAirconButton", kNone}, delegate);
}

XUIAlertView* XAlertFactory::SRVC_Alert_FunctionMustWithNetWorkWithDelegate(AlertViewDelegate* delegate)
{
    return make({13316, "FunctionMustWithNetWorkTitle", "FunctionMustWithNetWorkMessage", "FunctionMustWithNetWorkButton", kNone}, delegate);
}

XUIAlertView* XAlertFactory::AFVC_Alert_AirconNORespondOrStageChangeWithDelegate(AlertViewDelegate* delegate)
{
    return make({13317, "AirconNORespondOrStageChangeTitle", "AirconNORespondOrStageChangeMessage", "AirconNORespondOrStageChangeButton", kNone}, delegate);
}

XUIAlertView* XAlertFactory::AFVC_Alert_AirconSelfCleanWithDelegate(AlertViewDelegate* delegate)
{
    return make({13318, "AirconSelfCleanTitle", "AirconSelfCleanMessage", "AirconSelfCleanButton", kNone}, delegate);
}

XUIAlertView* XAlertFactory::ADPC_Alert_MustInputUsrNameWithDelegate(AlertViewDelegate* delegate)
{
    return make({13319, "MustInputUsrNameTitle", "MustInputUsrNameMessage", "MustInputUsrNameButton", kNone}, delegate);
}

XUIAlertView* XAlertFactory::ANGD_Alert_MustInputGroupNameWithDelegate(AlertViewDelegate* delegate)
{
    return make({13320, "MustInputGroupNameTitle", "MustInputGroupNameMessage", "MustInputGroupNameButton", kNone}, delegate);
}

XUIAlertView* XAlertFactory::ANGD_Alert_ExistTheSameGroupWithDelegate(AlertViewDelegate* delegate)
{
    return make({13321, "ExistTheSameGroupTitle", "ExistTheSameGroupMessage", "ExistTheSameGroupButton", kNone}, delegate);
}

XUIAlertView* XAlertFactory::ANGD_Alert_AddNewGroupFaildWitdhDelegate(AlertViewDelegate* delegate)
{
    return make({13322, "AddNewGroupFaildTitle", "AddNewGroupFaildMessage", "AddNewGroupFaildButton", kNone}, delegate);
}

XUIAlertView* XAlertFactory::ANGD_Alert_CantOperationNoNameGroupWithDelegate(AlertViewDelegate* delegate)
{
    return make({13323, "CantOperationNoNameGroupTitle", "CantOperationNoNameGroupMessage", "CantOperationNoNameGroupButton", kNone}, delegate);
}

// These keys leave out the word Group, although the method name has it. The similar keys with City
// in them belong to 13332.
XUIAlertView* XAlertFactory::ANGD_Alert_CantModifyGroupWhenNoConnectWithDelegate(AlertViewDelegate* delegate)
{
    return make({13324, "CantModifyWhenNoConnectTitle", "CantModifyWhenNoConnectMessage", "CantModifyWhenNoConnectButton", kNone}, delegate);
}

XUIAlertView* XAlertFactory::ANGD_Alert_GroupNameOutOfRangWithDelegate(AlertViewDelegate* delegate)
{
    return make({13325, "GroupNameOutOfRangTitle", "GroupNameOutOfRangMessage", "GroupNameOutOfRangButton", kNone}, delegate);
}

// Has a single button although its key ends in RightButton. The position in the row decides the
// role, so this text lands on the cancel button.
XUIAlertView* XAlertFactory::AMVC_Alert_AirconNotConnectWithDelegate(AlertViewDelegate* delegate)
{
    return make({13326, "AirconNotConnectTitle", "AirconNotConnectMessage", "AirconNotConnectRightButton", kNone}, delegate);
}

XUIAlertView* XAlertFactory::AMVC_Alert_NORightToDoThisWithDelegate(AlertViewDelegate* delegate)
{
    return make({13327, "NORightToDoThisTitle", "NORightToDoThisMessage", "NORightToDoThisButton", kNone}, delegate);
}

XUIAlertView* XAlertFactory::AMVC_Alert_NeeSelectNorvo_zACWithdelegate(AlertViewDelegate* delegate)
{
    return make({13328, "BTN_NeedSelectNorvo_zACTitle", "BTN_NeedSelectNorvo_zACMessage", "BTN_NeedSelectNorvo_zACLeftButton", "BTN_NeedSelectNorvo_zACRightButton"}, delegate);
}

// The keys say "Assigh" where the method name says "Assign"; the lookup uses the key's spelling.
XUIAlertView* XAlertFactory::ACPC_Alert_AssignFuncRightErrWithdelegate(AlertViewDelegate* delegate)
{
    return make({13329, "AssighFuncRightErrTitle", "AssighFuncRightErrMessage", "AssighFuncRightErrButton", kNone}, delegate);
}

// Only asks the question. Removing the binding is left to whoever handles the answer, and 13331 is
// the separate alert for a failure.
XUIAlertView* XAlertFactory::ALVC_Alert_SureToDisBindAirconWithdelegate(AlertViewDelegate* delegate)
{
    return make({13330, "SureToDisBindAirconTitle", "SureToDisBindAirconMessage", "SureToDisBindAirconLeftButton", "SureToDisBindAirconRightButton"}, delegate);
}

XUIAlertView* XAlertFactory::ALVC_Alert_DisBindAirconFaildWithDelegate(AlertViewDelegate* delegate)
{
    return make({13331, "DisBindAirconFaildTitle", "DisBindAirconFaildMessage", "DisBindAirconFaildButton", kNone}, delegate);
}

XUIAlertView* XAlertFactory::ALVC_Alert_CantModifyCityWhenNoConnectWithDelegate(AlertViewDelegate* delegate)
{
    return make({13332, "CantModifyCityWhenNoConnectTitle", "CantModifyCityWhenNoConnectMessage", "CantModifyCityWhenNoConnectButton", kNone}, delegate);
}

// The tag has six digits and lies far outside 13200 to 13332, so a range test on tags would miss
// this alert. No alert here carries 13210.
XUIAlertView* XAlertFactory::WIFI_Alert_SureToBindWithDelegate(AlertViewDelegate* delegate)
{
    return make({132010, "SureToBindTitle", "SureToBindMessage", "SureToBindLeftButton", "SureToBindRightButton"}, delegate);
}

// The message key is a phrase with spaces, but it goes through the same lookup as the others. The
// button text is borrowed from 13306, so changing that key's text changes this alert too. The tag
// 0 does not single this alert out as the other tags do.
XUIAlertView* XAlertFactory::AMVC_Alert_SettingAirconInvalidWithDelegate(AlertViewDelegate* delegate)
{
    return make({0, kNone, "Setting failed", "AllAirconErrorButton", kNone}, delegate);
}

// Makes a new alert on each call and does not find one already on screen. The result carries the
// tag asked for: 13304 leads to the SynData method, whose row sets 13304 again. Each case label
// therefore has to stay equal to the tag in the row of the method it calls, and a new alert can be
// reached by tag only once it has a case here.
XUIAlertView* XAlertFactory::GetAlertByTag(int tag, AlertViewDelegate* delegate)
{
    switch (tag) {
    case 13200:
        return Wifi_Alert_Error_NoWifiSelectionWithDelegate(delegate);
    case 13201:
        return Wifi_Alert_Error_GetNoWifiDataWithDelegate(delegate);
    case 13202:
        return Wifi_Alert_Error_PWDOutOfRangWithDelegate(delegate);
    case 13203:
        return WIfi_Alert_Error_NOGroupSelectionWithDelegate(delegate);
    case 13204:
        return WIFI_Alert_Error_NGOutOfRangWithDelegate(delegate);
    case 13205:
        return Wifi_Alert_Error_GroupIsExistWithDelegate(delegate);
    case 13206:
        return WIFI_Alert_Error_NONickNameWithDelegate(delegate);
    case 13207:
        return WIFI_Alert_Error_NOCityNameWithDelegate(delegate);
    case 13208:
        return WIFI_Alert_Error_BindFaildWithDelegate(delegate);
    case 13209:
        return WIFI_Alert_Success_BindSuccessWithDelegate(delegate);
    case 13212:
        return ALVC_Alert_AiconCountBeyondMaxWithDelegate(delegate);
    case 13213:
        return ALVC_Alert_AiconLoginSessionTimeOutWithDelegate(delegate);
    case 13300:
        return ADGC_Alert_OneAirconCantAddGroupWidthDelegate(delegate);
    case 13301:
        return PushMessageWithDelegate(delegate);
    case 13302:
        return APPD_Alert_LoseConnectToServerWithDelegate(delegate);
    case 13303:
        return APPD_Alert_NetErrorOutWithDelegate(delegate);
    case 13304:
        return APPD_ALert_SynDataWithDelegate(delegate);
    case 13305:
        return AMVC_Alert_NOAirconNorGroupWithDelegate(delegate);
    case 13306:
        return AMVC_Alert_AllAirconErrorWidhDelegate(delegate);
    case 13307:
        return AMVC_Alert_WaitAirconTimeOutWithDelegate(delegate);
    case 13308:
        return AMVC_Alert_AudioFaildWithDelegate(delegate);
    case 13309:
        return AMVC_Alert_VirtualAirconNotSupportWithDelegate(delegate);
    case 13310:
        return MMVC_Alert_ConnectTimeOutWithDelegate(delegate);
    case 13311:
        return MMVC_Alert_NONetWorkWithDelegate(delegate);
    case 13312:
        return NGVC_Alert_NeedBindAirconWithDelegate(delegate);
    case 13313:
        return NGVC_Alert_NoAirconToOperationWithDelegate(delegate);
    case 13314:
        return POVC_Alert_ModifyToCloudModeWitthDelegate(delegate);
    case 13315:
        return POVC_Alert_MoifyCityOnVirtualAirconWithDelegate(delegate);
    case 13316:
        return SRVC_Alert_FunctionMustWithNetWorkWithDelegate(delegate);
    case 13317:
        return AFVC_Alert_AirconNORespondOrStageChangeWithDelegate(delegate);
    case 13318:
        return AFVC_Alert_AirconSelfCleanWithDelegate(delegate);
    case 13319:
        return ADPC_Alert_MustInputUsrNameWithDelegate(delegate);
    case 13320:
        return ANGD_Alert_MustInputGroupNameWithDelegate(delegate);
    case 13321:
        return ANGD_Alert_ExistTheSameGroupWithDelegate(delegate);
    case 13322:
        return ANGD_Alert_AddNewGroupFaildWitdhDelegate(delegate);
    case 13323:
        return ANGD_Alert_CantOperationNoNameGroupWithDelegate(delegate);
    case 13324:
        return ANGD_Alert_CantModifyGroupWhenNoConnectWithDelegate(delegate);
    case 13325:
        return ANGD_Alert_GroupNameOutOfRangWithDelegate(delegate);
    case 13326:
        return AMVC_Alert_AirconNotConnectWithDelegate(delegate);
    case 13327:
        return AMVC_Alert_NORightToDoThisWithDelegate(delegate);
    case 13328:
        return AMVC_Alert_NeeSelectNorvo_zACWithdelegate(delegate);
    case 13329:
        return ACPC_Alert_AssignFuncRightErrWithdelegate(delegate);
    case 13330:
        return ALVC_Alert_SureToDisBindAirconWithdelegate(delegate);
    case 13331:
        return ALVC_Alert_DisBindAirconFaildWithDelegate(delegate);
    case 13332:
        return ALVC_Alert_CantModifyCityWhenNoConnectWithDelegate(delegate);
    // Must be written with all six digits, as in the row of the method it calls.
    case 132010:
        return WIFI_Alert_SureToBindWithDelegate(delegate);
    // A tag without a case, 0 among them, gives no alert, so callers have to test the result
    // before using it.
    default:
        return nullptr;
    }
}
