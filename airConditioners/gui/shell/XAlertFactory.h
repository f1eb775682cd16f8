/*
 * Hands out ready-made alerts through static calls: a caller picks an entry by name or by tag,
 * passes a delegate, and then calls show() itself. XUIAlertView::showAlert, by contrast, builds
 * and shows in one step. All alerts share one slot, so show() either takes it or drops the alert
 * and schedules its deletion, whichever entry built it. After show() the caller must neither
 * delete the alert nor count on the pointer; one that is never shown stays the caller's to delete.
 * A lookup by tag also builds a fresh alert, and its result needs a null test before show().
 */
#pragma once

// Pointers are all this header needs of the two types; code that calls show() on a result has to
// include XUIAlertView.h itself.
class AlertViewDelegate;
class XUIAlertView;

// The catalogue of the app's standard alerts. Each entry builds a new XUIAlertView, not yet
// shown, with fixed texts from the string tables, fixed buttons and a tag; the caller owns it
// until it shows it.
class XAlertFactory {
public:
    // The buttons of the cloud-mode alert (13314): its cancel button changes the city, the
    // other keeps it.
    static constexpr int kCloudModeChangeCityIndex = 0;
    // Both constants are button positions, to be compared with the buttonIndex of a dismissal.
    // Test for each by name: dismissWithNoneClicked passes -2, which is neither 0 nor 1, so a
    // plain else branch would take it for a press of the other button.
    static constexpr int kCloudModeOkIndex = 1;

    // Two calls of the same entry give two objects. While the first is on show, the second is
    // dropped by its own show() and destroyed later by the event loop, and the first stays up.
    // Call show() once per alert, since a repeated call would find the slot taken by the alert
    // itself.
    static XUIAlertView* Wifi_Alert_Error_NoWifiSelectionWithDelegate(AlertViewDelegate* delegate);
    static XUIAlertView* Wifi_Alert_Error_GetNoWifiDataWithDelegate(AlertViewDelegate* delegate);
    static XUIAlertView* Wifi_Alert_Error_PWDOutOfRangWithDelegate(AlertViewDelegate* delegate);
    static XUIAlertView* WIfi_Alert_Error_NOGroupSelectionWithDelegate(AlertViewDelegate* delegate);
    static XUIAlertView* WIFI_Alert_Error_NGOutOfRangWithDelegate(AlertViewDelegate* delegate);
    static XUIAlertView* Wifi_Alert_Error_GroupIsExistWithDelegate(AlertViewDelegate* delegate);
    static XUIAlertView* WIFI_Alert_Error_NONickNameWithDelegate(AlertViewDelegate* delegate);
    static XUIAlertView* WIFI_Alert_Error_NOCityNameWithDelegate(AlertViewDelegate* delegate);
    static XUIAlertView* WIFI_Alert_Error_BindFaildWithDelegate(AlertViewDelegate* delegate);
    static XUIAlertView* WIFI_Alert_Success_BindSuccessWithDelegate(AlertViewDelegate* delegate);
    static XUIAlertView* WIFI_Alert_BTN_BindAnotherAirconWithDelegate(AlertViewDelegate* delegate);
    static XUIAlertView* ALVC_Alert_AiconCountBeyondMaxWithDelegate(AlertViewDelegate* delegate);
    static XUIAlertView* ALVC_Alert_AiconLoginSessionTimeOutWithDelegate(AlertViewDelegate* delegate);
    static XUIAlertView* ADGC_Alert_OneAirconCantAddGroupWidthDelegate(AlertViewDelegate* delegate);
    static XUIAlertView* PushMessageWithDelegate(AlertViewDelegate* delegate);
    static XUIAlertView* APPD_Alert_LoseConnectToServerWithDelegate(AlertViewDelegate* delegate);
    static XUIAlertView* APPD_Alert_NetErrorOutWithDelegate(AlertViewDelegate* delegate);
    static XUIAlertView* APPD_ALert_SynDataWithDelegate(AlertViewDelegate* delegate);
    static XUIAlertView* AMVC_Alert_NOAirconNorGroupWithDelegate(AlertViewDelegate* delegate);
    static XUIAlertView* AMVC_Alert_AllAirconErrorWidhDelegate(AlertViewDelegate* delegate);
    static XUIAlertView* AMVC_Alert_WaitAirconTimeOutWithDelegate(AlertViewDelegate* delegate);
    static XUIAlertView* AMVC_Alert_AudioFaildWithDelegate(AlertViewDelegate* delegate);
    static XUIAlertView* AMVC_Alert_VirtualAirconNotSupportWithDelegate(AlertViewDelegate* delegate);
    static XUIAlertView* MMVC_Alert_ConnectTimeOutWithDelegate(AlertViewDelegate* delegate);
    static XUIAlertView* MMVC_Alert_NONetWorkWithDelegate(AlertViewDelegate* delegate);
    static XUIAlertView* NGVC_Alert_NeedBindAirconWithDelegate(AlertViewDelegate* delegate);
    static XUIAlertView* NGVC_Alert_NoAirconToOperationWithDelegate(AlertViewDelegate* delegate);
    static XUIAlertView* POVC_Alert_ModifyToCloudModeWitthDelegate(AlertViewDelegate* delegate);
    static XUIAlertView* POVC_Alert_MoifyCityOnVirtualAirconWithDelegate(AlertViewDelegate* delegate);
    static XUIAlertView* SRVC_Alert_FunctionMustWithNetWorkWithDelegate(AlertViewDelegate* delegate);
    static XUIAlertView* AFVC_Alert_AirconNORespondOrStageChangeWithDelegate(AlertViewDelegate* delegate);
    static XUIAlertView* AFVC_Alert_AirconSelfCleanWithDelegate(AlertViewDelegate* delegate);
    static XUIAlertView* ADPC_Alert_MustInputUsrNameWithDelegate(AlertViewDelegate* delegate);
    static XUIAlertView* ANGD_Alert_MustInputGroupNameWithDelegate(AlertViewDelegate* delegate);
    static XUIAlertView* ANGD_Alert_ExistTheSameGroupWithDelegate(AlertViewDelegate* delegate);
    static XUIAlertView* ANGD_Alert_AddNewGroupFaildWitdhDelegate(AlertViewDelegate* delegate);
    static XUIAlertView* ANGD_Alert_CantOperationNoNameGroupWithDelegate(AlertViewDelegate* delegate);
    static XUIAlertView* ANGD_Alert_CantModifyGroupWhenNoConnectWithDelegate(AlertViewDelegate* delegate);
    static XUIAlertView* ANGD_Alert_GroupNameOutOfRangWithDelegate(AlertViewDelegate* delegate);
    static XUIAlertView* AMVC_Alert_AirconNotConnectWithDelegate(AlertViewDelegate* delegate);
    static XUIAlertView* AMVC_Alert_NORightToDoThisWithDelegate(AlertViewDelegate* delegate);
    static XUIAlertView* AMVC_Alert_NeeSelectNorvo_zACWithdelegate(AlertViewDelegate* delegate);
    static XUIAlertView* ACPC_Alert_AssignFuncRightErrWithdelegate(AlertViewDelegate* delegate);
    static XUIAlertView* ALVC_Alert_SureToDisBindAirconWithdelegate(AlertViewDelegate* delegate);
    static XUIAlertView* ALVC_Alert_DisBindAirconFaildWithDelegate(AlertViewDelegate* delegate);
    static XUIAlertView* ALVC_Alert_CantModifyCityWhenNoConnectWithDelegate(AlertViewDelegate* delegate);
    static XUIAlertView* WIFI_Alert_SureToBindWithDelegate(AlertViewDelegate* delegate);
    static XUIAlertView* AMVC_Alert_SettingAirconInvalidWithDelegate(AlertViewDelegate* delegate);

    // The entry whose catalogue row carries the tag, or nullptr (13210, 13211 and every tag
    // outside the catalogue).
    static XUIAlertView* GetAlertByTag(int tag, AlertViewDelegate* delegate);

    // Static functions and constants are all there is here, so no object is needed; XBindAlert
    // loses its default constructor along with this one.
    XAlertFactory() = delete;
};

// A catalogue under a second name; it adds nothing.
class XBindAlert : public XAlertFactory {};
