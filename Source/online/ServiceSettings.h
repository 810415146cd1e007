#pragma once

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
    juce::String serviceKey { "7241-9038-5516-2087" };
    juce::String notificationsApiKey { "n-4b1e93c07d2f" };

    juce::String emailKey { "email" };
    juce::String passwordKey { "password" };
    juce::String identifierKey { "device_id" };
    juce::String deviceKey { "device" };
    juce::String loginTokenKey { "token" };
    juce::String accessTokenKey { "access_token" };
};

/** Any thread. */
void setServiceSettings (const ServiceSettings& settings);
ServiceSettings getServiceSettings();
} // namespace online
