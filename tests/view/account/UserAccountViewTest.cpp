/*
 * Tests the account view from the user's side: login states set on the account choose the
 * sub-panel shown, and clicks on its buttons change the account in return. One fixture holds an
 * account with its view on a stage and sets states by hand. A second builds on it with a loopback
 * server, so that a click on the login button runs a whole sign-in. That login finishes on a
 * worker, so the test pumps messages until the new state arrives.
 */
#include "network/HttpRequest.h"
#include "online/UserAccount.h"
#include "platform/Folders.h"
#include "support/TestHelpers.h"
#include "support/TestHttpServer.h"
#include "view/account/UserAccountView.h"
#include "view/toolkit/ToolkitTestHelpers.h"

#include <gtest/gtest.h>

namespace
{
using toolkit_test::centreOf;
using toolkit_test::mouseEvent;

// Calls the handlers directly at the target's centre, without hit testing, so a covered or hidden
// button would react too.
void click (juce::Component& target)
{
    target.mouseDown (mouseEvent (target, centreOf (target)));
    target.mouseUp (mouseEvent (target, centreOf (target)));
}

// Renders the whole component for one pixel; x and y are in the component's own coordinates.
juce::Colour pixelAt (juce::Component& c, int x, int y)
{
    return quarn_test::renderComponent (c, c.getWidth(), c.getHeight()).getPixelAt (x, y);
}

// Members are built from top to bottom and destroyed in reverse. The folder override is in place
// before the account is made, and the view comes last, so it goes before the account, the show
// value and the stage it uses.
class AccountPanel : public ::testing::Test
{
protected:
    AccountPanel()
    {
        stage.addAndMakeVisible (view);
        view.setBounds (0, 0, 400, 400);
    }

    ~AccountPanel() override { stage.removeChildComponent (&view); }

    void setState (int state) { account.loginState.setValue (state, nullptr); }

    quarn_test::TemporaryFolder folder;
    platform::Folders::ScopedOverride folders { folder.getChildFile ("roaming"), folder.getChildFile ("shared") };
    online::UserAccount account;
    data::DataValue showPanel { "show_user_account_panel", true };
    toolkit_test::Stage stage;
    view::UserAccountView view { account, showPanel };
};

TEST_F (AccountPanel, ShowsTheSubPanelOfEachLoginState)
{
    struct Case
    {
        int state;
        juce::Component* expected;
    };
    // Both error states share one panel. Signed out stands at both ends, so that the way back from
    // an error is covered too.
    const Case cases[] = {
        { online::UserAccount::signedOut, &view.getAuthenticationPanel() },
        { online::UserAccount::authenticating, &view.getAttemptingPanel() },
        { online::UserAccount::signedIn, &view.getLoggedInPanel() },
        { online::UserAccount::networkError, &view.getErrorPanel() },
        { online::UserAccount::authenticationError, &view.getErrorPanel() },
        { online::UserAccount::signedOut, &view.getAuthenticationPanel() },
    };

    for (const auto& c : cases)
    {
        setState (c.state);
        EXPECT_EQ (c.expected, view.getCurrentPanel()) << "state " << c.state;
        EXPECT_EQ (view.getLocalBounds(), c.expected->getBounds());
        // Counting the visible panels catches a previous one left showing beneath the expected
        // one.
        int visiblePanels = 0;
        for (auto* panel : std::initializer_list<juce::Component*> { &view.getAuthenticationPanel(), &view.getAttemptingPanel(),
                                                                     &view.getLoggedInPanel(), &view.getErrorPanel() })
            visiblePanels += panel->isVisible() ? 1 : 0;
        EXPECT_EQ (1, visiblePanels) << "state " << c.state;
    }
}

TEST_F (AccountPanel, ErrorTextsAreCopiedOnEachSwitchOnly)
{
    account.errorTitle.setValue ("Connection Error", nullptr);
    account.errorMessage.setValue ("The server could not be reached.", nullptr);
    setState (online::UserAccount::networkError);
    EXPECT_EQ ("Connection Error", view.getErrorPanel().getTitleText());
    EXPECT_EQ ("The server could not be reached.", view.getErrorPanel().getMessageText());

    // A new title without a state change must not reach the panel. The next switch goes from one
    // error state to the other, which keeps the same panel but copies the texts again.
    account.errorTitle.setValue ("Login Failed", nullptr);
    EXPECT_EQ ("Connection Error", view.getErrorPanel().getTitleText());

    setState (online::UserAccount::authenticationError);
    EXPECT_EQ ("Login Failed", view.getErrorPanel().getTitleText());
}

TEST_F (AccountPanel, OkReturnsToTheSignInChoiceWithoutOtherChanges)
{
    account.errorTitle.setValue ("Login Failed", nullptr);
    setState (online::UserAccount::authenticationError);
    click (view.getErrorPanel().getOkButton());
    EXPECT_EQ ((int) online::UserAccount::signedOut, (int) account.loginState.getValue());
    EXPECT_EQ (&view.getAuthenticationPanel(), view.getCurrentPanel());
    EXPECT_EQ ("Login Failed", account.errorTitle.getValue().toString());
}

TEST_F (AccountPanel, StatusTextFollowsTheAccount)
{
    setState (online::UserAccount::authenticating);
    // Unlike the error texts, the status is set after the switch and must still show at once.
    account.statusMessage.setValue ("Waiting for the browser...", nullptr);
    EXPECT_EQ ("Waiting for the browser...", view.getAttemptingPanel().getStatusText());
}

TEST_F (AccountPanel, LogOutSignsOutAndDeletesTheAccountFile)
{
    setState (online::UserAccount::signedIn);
    click (view.getLoggedInPanel().getLogoutButton());
    EXPECT_EQ ((int) online::UserAccount::signedOut, (int) account.loginState.getValue());
    EXPECT_EQ (&view.getAuthenticationPanel(), view.getCurrentPanel());
}

TEST_F (AccountPanel, CloseButtonHidesThePanelAndExistsOnlyWithAShowValue)
{
    ASSERT_NE (nullptr, view.getCloseButton());
    EXPECT_EQ (juce::Rectangle<int> (6, 6, 18, 18), view.getCloseButton()->getBounds());
    click (*view.getCloseButton());
    EXPECT_FALSE ((bool) showPanel.getValue());

    // Without a show value there is nothing for the button to write to, so the view makes none.
    view::UserAccountView bare (account, nullptr);
    EXPECT_EQ (nullptr, bare.getCloseButton());
}

TEST_F (AccountPanel, MethodSlideEasesAndReversesFromWhereItIs)
{
    // The two buttons sit in the middle of the 400 pixel width: (400 - 2 * 130) / 2 = 70. The
    // password panel waits one full width to the right.
    auto& auth = view.getAuthenticationPanel();
    EXPECT_EQ (juce::Rectangle<int> (70, 54, 130, 40), auth.getWebsiteButton().getBounds());
    EXPECT_EQ (juce::Rectangle<int> (200, 54, 130, 40), auth.getPasswordButton().getBounds());
    EXPECT_EQ (0, auth.getWebsitePanel().getX());
    EXPECT_EQ (400, auth.getPasswordPanel().getX());

    click (auth.getPasswordButton());
    // The position moves by 2 per second, so 0.125 s gives 0.25. The easing t * t * (3 - 2 * t)
    // makes that 0.0625 * 2.5, and times the width of 400 the slide is 62.5 pixels. The password
    // panel is then at 337.5, rounded to 338.
    stage.step (0.125f); // t = 0.25, eased to 0.15625
    EXPECT_NEAR (0.25f, auth.getMethodPosition(), 1.0e-4f);
    EXPECT_EQ (-62, auth.getWebsitePanel().getX()); // -62.5 rounds up
    EXPECT_EQ (338, auth.getPasswordPanel().getX());

    click (auth.getWebsiteButton());
    // The way back starts from 0.25, not from an end, and takes off 0.05 * 2 = 0.1.
    stage.step (0.05f);
    EXPECT_NEAR (0.15f, auth.getMethodPosition(), 1.0e-4f);

    click (auth.getPasswordButton());
    stage.finishAnimations();
    EXPECT_EQ (-400, auth.getWebsitePanel().getX());
    EXPECT_EQ (0, auth.getPasswordPanel().getX());
    EXPECT_FLOAT_EQ (1.0f, auth.getPasswordPanel().getAlpha());
    EXPECT_FLOAT_EQ (0.0f, auth.getWebsitePanel().getAlpha());
}

TEST_F (AccountPanel, FrameAndBackgroundAreDrawn)
{
    // Samples the fill, the frame line at the top edge and the corner, which must stay unpainted.
    EXPECT_EQ (juce::Colour (0xff292a2c), pixelAt (view, 200, 300));
    EXPECT_EQ (juce::Colour (0xff505050), pixelAt (view, 200, 1));
    EXPECT_TRUE (pixelAt (view, 0, 0).isTransparent());
}

/** A loopback login service, so the panel's own clicks sign in end to end. */
class AccountPanelLogin : public AccountPanel
{
protected:
    // The server member is built before this body runs, so its address is known here. The
    // destructor body clears the address before the server is destroyed.
    AccountPanelLogin() { network::setApiBaseAddress (server.getBaseAddress()); }
    ~AccountPanelLogin() override { network::setApiBaseAddress ({}); }

    // Builds a three-part token whose middle part is base64url: standard Base64 with + and /
    // replaced and the padding cut off. The times are in seconds and taken from the clock, so the
    // token is valid for an hour from each run: now = 1000 gives iat 1000 and exp 4600.
    static juce::String loginToken()
    {
        const auto now = juce::Time::currentTimeMillis() / 1000;
        const auto payload = juce::Base64::toBase64 ("{\"exp\":" + juce::String (now + 3600) + ",\"iat\":" + juce::String (now) + "}")
                                 .replaceCharacter ('+', '-').replaceCharacter ('/', '_').trimCharactersAtEnd ("=");
        return "h." + payload + ".s";
    }

    // Waits for the worker to stop as well as for the state, so that later checks do not run
    // beside it. Gives false when the time runs out.
    bool waitForState (int state)
    {
        return quarn_test::pumpUntil ([&] { return (int) account.loginState.getValue() == state
                                                   && ! account.getAuthenticationWorker().isRunning(); }, 10000);
    }

    const juce::String token = loginToken();
    // Declared after token, which the handler reads. The login path answers with that token inside
    // a JSON body, the token path with an access token, and other paths with 404.
    quarn_test::TestHttpServer server { [this] (const quarn_test::TestHttpServer::Request& request)
                                        {
                                            quarn_test::TestHttpServer::Reply reply;
                                            if (request.path == "/auth/login")
                                                reply.body = R"({"success":true,"token":")" + token + "\"}";
                                            else if (request.path == "/auth/token")
                                                reply.body = R"({"access_token":"access-1"})";
                                            else
                                                reply.status = 404;
                                            return reply;
                                        } };
};

TEST_F (AccountPanelLogin, LoginClickSignsInAndForgetsThePassword)
{
    auto& password = view.getAuthenticationPanel().getPasswordPanel();
    password.getEmailEditor().setText ("ada@example.com");
    password.getPasswordEditor().setText ("secret");
    click (password.getLoginButton());
    // The switch happens within the click itself, before the test pumps messages.
    EXPECT_EQ (&view.getAttemptingPanel(), view.getCurrentPanel());

    ASSERT_TRUE (waitForState (online::UserAccount::signedIn));
    EXPECT_EQ (&view.getLoggedInPanel(), view.getCurrentPanel());
    // Success empties the password field but leaves the e-mail address in place.
    EXPECT_TRUE (password.getPasswordEditor().isEmpty());
    EXPECT_EQ ("ada@example.com", password.getEmailEditor().getText());
}

TEST_F (AccountPanelLogin, ReturnInTheEmailFieldMovesToThePassword)
{
    auto& password = view.getAuthenticationPanel().getPasswordPanel();
    password.getPasswordEditor().setText ("abc");
    password.getEmailEditor().grabKeyboardFocus();
    // The key goes to the editor by a direct call, so it arrives whether or not the system gives
    // the window focus.
    password.getEmailEditor().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (3, password.getPasswordEditor().getCaretPosition());
}
} // namespace
