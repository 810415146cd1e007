#pragma once

#include "data/BuildSecrets.h"

#include <juce_core/juce_core.h>

namespace online
{
/** Everything the program knows about the maker's web service. Every address, path, header
    and key is a setting; the keys are secrets and are never logged. */
struct ServiceSettings
{
    juce::String passwordLoginPath { "auth/login" };
    juce::String websiteLoginPollPath { "auth/login/poll" };
    juce::String accessTokenPath { "auth/token" };
    juce::String userDetailsPath { "user/me" };
    juce::String fixedHeaderLine { "X-Client: Quarn" };
    juce::String serviceKeyHeaderName { "X-Service-Key" };
    juce::String serviceKey { data::getBuildSecret (data::BuildSecret::serviceKey) };

    juce::String emailKey { "email" };
    juce::String passwordKey { "password" };
    juce::String identifierKey { "device_id" };
    juce::String deviceKey { "device" };
    juce::String loginTokenKey { "token" };
    juce::String accessTokenKey { "access_token" };

    /** The login page opened in the browser. Empty: the page at the login-page path under the
        service's address, so that a service address alone is enough to log in. */
    juce::String loginPageAddress;
    juce::String loginPagePath { "login" };
    /** The online help page, opened in the browser from the bottom bar. Empty: the page at the
        help-page path under the service's address, as for the login page. */
    juce::String helpPageAddress;
    juce::String helpPagePath { "help" };
    /** The page on new kit sets, opened from the settings page's "Default 'New Kit' configuration". */
    juce::String newKitHelpPageAddress { "https://tessarin.com/help/quarn/new-kit-sets" };
    juce::String loginPageParameterName { "source" };
    juce::String loginPageParameterValue { "plugin" };
    juce::String loginIdParameterName { "login_id" };
    juce::String loginIdKey { "login_id" };
    juce::String pollErrorKey { "error" };
    juce::String pollSuccessKey { "success" };
    juce::String pollTokenKey { "token" };

    /** The browser login's pace: a first wait for the page, then this many polls this far apart. */
    int websiteLoginFirstWaitMilliseconds = 1000;
    int websiteLoginPollIntervalMilliseconds = 2000;
    int websiteLoginPollCount = 15;
    /** How often to look again while the user works in another application. */
    int foregroundCheckMilliseconds = 250;
};

/** Any thread. */
void setServiceSettings (const ServiceSettings& settings);
ServiceSettings getServiceSettings();
} // namespace online
