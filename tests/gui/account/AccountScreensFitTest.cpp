// Every account and family screen, in every interface language, in the states a user sees:
// each text must be readable whole (the kit's text-fit check over the whole window).
#include "AccountScreensTest.h"
#include "UserInput.h"

#include "AirRightsViewController.h"
#include "AllowRightsViewController.h"
#include "ClauseViewController.h"
#include "DevInfo.h"
#include "Member.h"
#include "UserInfoEditorViewController.h"
#include "UserManageViewController.h"
#include "UserRightsViewController.h"
#include "addPersonViewController.h"
#include "loginViewController.h"
#include "messageCheck.h"
#include "registViewController.h"
#include "searchPersonViewController.h"

#include "kit/TableView.h"
#include "kit/TextField.h"

#include "storage/UserTable.h"
#include "util/AppPaths.h"

#include <fstream>

namespace {

// Puts each screen into a given state and has its texts checked over the whole window. Every check
// hands textFitsInAllLanguages() one callback that builds the screen and returns the window, and
// another that takes it down again. Screens are created inside the first callback, so each call
// starts from a fresh one. Where the loaded state is wanted the callback waits with idle(); where
// the wait overlay itself is to be checked it returns at once, and the waiting moves to the taking
// down. The account and family screens need a login first.
class AccountScreensFitTest : public AccountScreensTest {
protected:
    // The screen is pushed over an empty root, as the app pushes it.
    template <typename T>
    QWidget* pushed(T* screen)
    {
        showAsRoot(new ViewController);
        navigation->pushViewController(screen, false);
        settle();
        // Returns the window and not the screen, so that whatever lies around or over the screen,
        // such as the wait overlay, is checked with it.
        return Window::mainWindow();
    }
    // False when the overlay outlasts the wait. The callers here ignore the result, so a screen
    // that is still loading is then checked as it stands.
    bool idle() { return waitFor([&] { return !overlayShown(); }); }
    std::function<void()> down()
    {
        return [this] { takeDownStack(); };
    }
    static void writeHistory(const std::string& contents)
    {
        // Replaces the whole file, and the temporary stream closes it at the end of this
        // statement, so a login screen created next finds it complete. Binary mode keeps the bytes
        // as given.
        std::ofstream(AppPaths::documentPath(loginViewController::kNameHistoryFile), std::ios::binary) << contents;
    }
    static Device unit(const char* mac, const char* name, const char* type)
    {
        Device device;
        device.setMac(mac);
        device.setName(name);
        device.setType(type);
        return device;
    }
};

TEST_F(AccountScreensFitTest, LoginScreenAtRestWithTheDropDownAndWhileEditing)
{
    // The history and the stored record must exist before a login screen is created. No step of
    // this test types a name or password, not even before the login button is tapped.
    writeHistory("grandmother,mother,daughter,");
    UserTable::UpdateUserInfo("daughter", FamilyStandin::form("daughter"), "1", true, true, false);
    // Follows the controller made by the latest show(), so the taps reach the current screen, and
    // turns null by itself when that controller is destroyed.
    QPointer<loginViewController> login;
    auto show = [&] {
        login = new loginViewController(&overlay);
        showAsRoot(login);
        return Window::mainWindow();
    };
    EXPECT_TRUE(textFitsInAllLanguages(show, down(), "login"));
    EXPECT_TRUE(textFitsInAllLanguages(
        [&] {
            show();
            UserInput::tap(login->dropDownBtn());
            return Window::mainWindow();
        },
        down(), "login_dropdown"));
    EXPECT_TRUE(textFitsInAllLanguages(
        [&] {
            show();
            UserInput::tap(login->userPwd());
            return Window::mainWindow();
        },
        down(), "login_editing"));
    // While the login runs the wait overlay says so.
    env.standin.scriptOnce("userauth/login", cloudstandin::StandinReply::silence());
    EXPECT_TRUE(textFitsInAllLanguages(
        [&] {
            show();
            UserInput::tap(login->view()->findChild<Button*>("loginButton"));
            return Window::mainWindow();
        },
        [&] {
            // The login is still waiting for its answer when the check ends, so it is cancelled
            // and the overlay given time to go before the stack is taken down.
            login->onCancelClicked();
            idle();
            takeDownStack();
        }));
}

TEST_F(AccountScreensFitTest, RegistrationAndItsTermsAtRestAndWhileEditing)
{
    QPointer<registViewController> regist;
    auto show = [&] {
        regist = new registViewController(&overlay);
        return pushed(regist.data());
    };
    EXPECT_TRUE(textFitsInAllLanguages(show, down(), "registration"));
    EXPECT_TRUE(textFitsInAllLanguages(
        [&] {
            show();
            // The tap gives the field the focus, which is all the editing state needs; nothing is
            // typed.
            UserInput::tap(regist->userRePwd());
            return Window::mainWindow();
        },
        down(), "registration_editing"));
    EXPECT_TRUE(textFitsInAllLanguages([&] { return pushed(new ClauseViewController); }, down(), "terms"));
}

TEST_F(AccountScreensFitTest, AccountPageEditorAndCodePage)
{
    ASSERT_TRUE(loginAs(FamilyStandin::kMaster));
    EXPECT_TRUE(textFitsInAllLanguages(
        [&] {
            pushed(new UserManageViewController(&overlay));
            return Window::mainWindow();  // the overlay first
        },
        [&] {
            // Lets the page's fetch finish before the page goes, so that its overlay does not run
            // on into the next showing.
            idle();
            takeDownStack();
        },
        "account_page_loading"));
    EXPECT_TRUE(textFitsInAllLanguages(
        [&] {
            pushed(new UserManageViewController(&overlay));
            idle();
            return Window::mainWindow();
        },
        down(), "account_page"));
    for (const char* mode : {"oldPass", "phone", "email"}) {
        SCOPED_TRACE(mode);
        EXPECT_TRUE(textFitsInAllLanguages(
            [&] {
                auto* editor = new UserInfoEditorViewController(&overlay);
                // Looked up inside the callback, in the language in force at that moment. The
                // editor takes its mode from this text, so a title made earlier in another
                // language could give the wrong mode.
                editor->setInfoTitleStr(AccountUi::text(mode));
                return pushed(editor);
            },
            down(), QString("account_editor_%1").arg(mode)));
    }
    EXPECT_TRUE(textFitsInAllLanguages(
        [&] {
            auto* page = new messageCheck;
            page->setPhoneS("13812345678");
            return pushed(page);
        },
        down(), "code_page"));
}

TEST_F(AccountScreensFitTest, FamilyScreens)
{
    ASSERT_TRUE(loginAs(FamilyStandin::kMaster));
    // The first unit's address and name are used again for the rights page below, so that page is
    // about a unit from this list.
    handOver->units = {unit("A0B1C2D3E4F5", "Living room", "00000000000000008080000000041410"),
                       unit("0A1B2C3D4E5F", "Bedroom", "01c12002400081084040000000000000")};
    QPointer<UserRightsViewController> list;
    EXPECT_TRUE(textFitsInAllLanguages(
        [&] {
            list = new UserRightsViewController(&overlay);
            pushed(list.data());
            idle();
            // Added once the loading is over, beside whatever members the fetch brought;
            // reloadData() then makes the table show the new row.
            list->addMember(Member::initWithInfo("grandmother"));
            list->tableview()->reloadData();
            return Window::mainWindow();
        },
        down(), "family_members"));
    EXPECT_TRUE(textFitsInAllLanguages([&] { return pushed(new searchPersonViewController(&overlay)); }, down(),
                                       "family_add_member"));
    EXPECT_TRUE(textFitsInAllLanguages([&] { return pushed(new addPersonViewController(&overlay)); }, down(),
                                       "family_name_form"));
    // Shared by the next two checks, so the units page and the rights page are about the same
    // person.
    auto member = Member::initWithInfo(FamilyStandin::kMember);
    EXPECT_TRUE(textFitsInAllLanguages(
        [&] {
            auto* units = new AirRightsViewController(&overlay);
            units->setUserInfo(member);
            return pushed(units);
        },
        down(), "family_units"));
    EXPECT_TRUE(textFitsInAllLanguages(
        [&] {
            auto* rights = new AllowRightsViewController(&overlay);
            // The page has to know whose rights on which unit it shows before it is pushed and
            // starts loading; idle() then waits for the loaded state.
            rights->setUserInfo(member);
            rights->setDevInfo(DevInfo::initWithValue("A0B1C2D3E4F5", "Living room"));
            pushed(rights);
            idle();
            return Window::mainWindow();
        },
        down(), "family_rights"));
}

}  // namespace
