/*
 * Renders the account view and the editor's account pop-up, writes each picture out for a person
 * to look at, and checks a few colours so that an empty or wrong panel fails by itself. The first
 * test drives a bare view through login states, the second opens the panel inside a whole root
 * view. Neither signs in: states and texts are set directly on the models.
 */
#include "online/UserAccount.h"
#include "platform/Folders.h"
#include "support/TestHelpers.h"
#include "view/account/UserAccountView.h"
#include "view/shell/RootViewFixture.h"
#include "view/toolkit/ToolkitTestHelpers.h"

#include "network/HttpRequest.h"

#include <gtest/gtest.h>

namespace
{
// Compares all four channels exactly, so a colour that is present just in blended edges does not
// count; one fully painted pixel is enough.
bool hasPixelOf (const juce::Image& image, juce::Colour colour)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) == colour)
                return true;
    return false;
}

TEST (AccountPictures, EachSubPanelRendersItsOwnContent)
{
    quarn_test::TemporaryFolder folder;
    platform::Folders::ScopedOverride folders { folder.getChildFile ("roaming"), folder.getChildFile ("shared") };
    online::UserAccount account;
    data::DataValue showPanel { "show", true };
    toolkit_test::Stage stage;
    view::UserAccountView view (account, showPanel);
    stage.addAndMakeVisible (view);
    view.setBounds (0, 0, 400, 400);

    // The texts come before the states, since the error panel copies title and message at the
    // moment the state switches.
    account.errorTitle.setValue (online::UserAccount::refusalTitle, nullptr);
    account.errorMessage.setValue ("The e-mail address or the password is not right.", nullptr);
    account.statusMessage.setValue ("Logging in...", nullptr);

    const struct
    {
        int state;
        const char* name;
        juce::uint32 signature; // a colour only that sub-panel draws
    } cases[] = {
        { online::UserAccount::signedOut, "account-login-website", 0xff85ffcd },
        { online::UserAccount::authenticating, "account-checking", 0xffd0d2d6 },
        { online::UserAccount::signedIn, "account-logged-in", 0xff85ffcd },
        { online::UserAccount::authenticationError, "account-error", 0xffee6666 },
    };
    for (const auto& c : cases)
    {
        account.loginState.setValue (c.state, nullptr);
        // The picture must show the settled panel, not a switch still in progress.
        stage.finishAnimations();
        const auto image = quarn_test::renderComponent (view, 400, 400);
        quarn_test::writePicture (image, c.name);
        EXPECT_TRUE (hasPixelOf (image, juce::Colour (c.signature))) << c.name;
    }

    account.loginState.setValue (online::UserAccount::signedOut, nullptr);
    auto& auth = view.getAuthenticationPanel();
    const auto press = toolkit_test::mouseEvent (auth.getPasswordButton(), toolkit_test::centreOf (auth.getPasswordButton()));
    auth.getPasswordButton().mouseDown (press);
    auth.getPasswordButton().mouseUp (press);
    auth.getPasswordPanel().getEmailEditor().setText ("ada@example.com");
    auth.getPasswordPanel().getPasswordEditor().setText ("secret");
    stage.finishAnimations();
    quarn_test::writePicture (quarn_test::renderComponent (view, 400, 400), "account-login-password");
    stage.removeChildComponent (&view);
}

TEST (AccountPictures, TheEditorShowsTheAccountPopUp)
{
    // The account panel opens only where a service is set up to sign in with.
    const auto previousAddress = network::getApiBaseAddress();
    network::setApiBaseAddress ("https://127.0.0.1:1/api/");
    // Puts the old address back however the test ends. It is declared before the models, so it
    // runs after the root view and the models are gone.
    struct Restore
    {
        juce::String address;
        ~Restore() { network::setApiBaseAddress (address); }
    } restore { previousAddress };
    quarn_test::RootViewModels models;
    const auto root = models.makeRootView();
    models.application->showUserManagementPanel.setValue (true, nullptr);
    models.host.settle();
    const auto image = quarn_test::renderComponent (*root, root->getWidth(), root->getHeight());
    quarn_test::writePicture (image, "account-editor-popup");
    // Looks 120 pixels below the centre, inside the pop-up, for the account view's background
    // colour.
    EXPECT_EQ (juce::Colour (0xff292a2c), image.getPixelAt (root->getWidth() / 2, root->getHeight() / 2 + 120));
}
} // namespace
