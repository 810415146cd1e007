#pragma once

namespace data::text_constants
{
// The program's texts that are kept enciphered, in the form data::decryptStringConstant reads,
// under the build's QUARN_STRING_CONSTANT_KEY. A build with another key must encipher them anew:
// the test StringConstants.TheStoredTextsReadUnderTheBuildsKey prints their new forms.
// Deciphered where they are shown, never kept in plain form in the program.

/** The line below the title of the welcome screen. */
inline constexpr const char* welcomeSubtitle = "48.LeqovslXf3XIISMWBKMlj9WCkvfEtVEfrk4nmS2RD7iNVqBIyHVGHmv7gmsxKcm+";
/** The hint in the account panel's empty e-mail field. */
inline constexpr const char* accountEmailHint = "16.lo+0II5oh5xROKMDkTRM0C";
/** The hint in the account panel's empty password field. */
inline constexpr const char* accountPasswordHint = "16.cCl9xxEwkZcXexgIoEdcW.";
} // namespace data::text_constants
