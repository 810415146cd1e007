/*
 * Keeps a fixed palette of three-colour schemes as hex texts, turns them into numbers on request,
 * and shortens map names to labels of at most two characters. The random pick goes through the
 * same list the palette function returns, so both share one order and one size. The label code
 * tries its rules from the most telling to the weakest and returns at the first that fits. Nothing
 * is cached or changed between calls.
 */
#include "MapColourScheme.h"

namespace model
{
namespace
{
// Sizes the text table, the loop and the random range together. A count above the number of listed
// schemes would leave null pointers at the table's end, and one below it would not compile.
constexpr int numSchemes = 101;

// Three colours per entry, entry by entry.
constexpr const char* paletteTexts[numSchemes * 3] = {
    "ff45b8c8", "ffc3e10a", "ffe10e8c", // 0
    "ffcc7474", "ffb00a0a", "ff65d93d", // 1
    "ffe63556", "ffecc465", "ff087e95", // 2
    "ffe218de", "ffdffd2d", "ff3fa5a8", // 3
    "ff11caae", "ffe620a5", "ffe1d356", // 4
    "ff5cfadb", "fff20ce7", "ffb28b32", // 5
    "ff53cd81", "ffb32ebb", "ffa95e28", // 6
    "ffe1cb65", "ff4095c0", "ffc834c4", // 7
    "ff18c33b", "ff6e4cdf", "ffcd6128", // 8
    "ffd03d79", "ff6fe239", "ff0b3297", // 9
    "ffd21d10", "ff5efaa0", "ff322ad6", // 10
    "fff2ae46", "ff43b594", "ff761e91", // 11
    "ffa251ed", "ffe78d2d", "ff0b9039", // 12
    "ff5ed99c", "ffc536bc", "ffae7626", // 13
    "ffb130e1", "ffbfa637", "ff239b5b", // 14
    "ff54e8c5", "ffb625ac", "ffa2a939", // 15
    "ff6647c0", "ffd2854f", "ff42c146", // 16
    "fff26c22", "ff13bb95", "ff863cae", // 17
    "ffefac18", "ff26d1e9", "ff921fbc", // 18
    "ffd94960", "ff39e573", "ff172bc3", // 19
    "ffd96156", "ff0ecf6c", "ff494ee3", // 20
    "ff7e30d7", "ffeddb21", "ff2fd867", // 21
    "ffe53d9c", "ff52bc46", "ff4481df", // 22
    "ff3f36f0", "ffee561e", "ff31da45", // 23
    "ffc810a1", "ff3ccc15", "ff3980af", // 24
    "ff5a0bc7", "ffe7bc4c", "ff41bc8e", // 25
    "ff21f5cb", "ffd016ed", "ff8d7610", // 26
    "ff0fdf97", "ffcc3ee2", "ffd2a40d", // 27
    "ffff5f9a", "ff19cd32", "ff3052ab", // 28
    "fff7272d", "ff18c22e", "ff232bc0", // 29
    "ffe33df6", "ffd4f416", "ff2bc0bf", // 30
    "fff6d116", "ff22c8af", "ffa11dce", // 31
    "ff6ae65a", "ff865aeb", "ffb94b39", // 32
    "ff5288c2", "ffef275f", "ffa0e22b", // 33
    "ff3911fe", "ffeaae20", "ff4aec90", // 34
    "ffa3cc31", "ff1463d9", "ffb629b0", // 35
    "ffdda948", "ff13a9cb", "ffac1dd9", // 36
    "fff22f6d", "ff29d226", "ff3c7de0", // 37
    "ffc6d72b", "ff3e8df4", "ffea39e0", // 38
    "ffba53fa", "ffbc7d15", "ff25b07f", // 39
    "ff5461db", "ffd7523a", "ff60c14a", // 40
    "ffae48cb", "fff7d65e", "ff0f9655", // 41
    "ff362cc7", "ffd9a84e", "ff0acc55", // 42
    "fff37960", "ff26bb93", "ff4d2bad", // 43
    "ff37cbec", "ffec4a72", "ffdcd934", // 44
    "ffb80fe5", "ff9db345", "ff36e9cd", // 45
    "ff5bdcc8", "ffd9179c", "ffc4b82d", // 46
    "ffe45aba", "ff7ff85a", "ff1d8dc8", // 47
    "ff5ddfa6", "ff913bb9", "ffb76840", // 48
    "ffcad80d", "ff1fa0f5", "ffbb1c92", // 49
    "ff2e9add", "fffd4fa7", "ff90b02a", // 50
    "ff4c57c8", "ffb36d3f", "ff52c02c", // 51
    "ffc45482", "ff33bc39", "ff1b98e2", // 52
    "ffbc4cc6", "ff93c216", "ff13ed9f", // 53
    "ffd19b0d", "ff20eed0", "ff7514a0", // 54
    "ff9b5cf4", "ffc66611", "ff3da26b", // 55
    "ff4a71f0", "fff64a41", "ff4abd0b", // 56
    "ffc1467c", "ff40e155", "ff2c78a7", // 57
    "ffee1db2", "ffa1ef5d", "ff2499d3", // 58
    "ffe1cc2e", "ff29d2cf", "ff8734b6", // 59
    "ff48d8f0", "ffec5088", "ffaecd11", // 60
    "ffffea4a", "ff868686", "ff818181", // 61
    "ffff7979", "ff7db1ff", "ff4d62ff", // 62
    "ffd9d24b", "ff0b6ad2", "ffb73ea4", // 63
    "ff10cd9b", "ffcc41a4", "ffd07f21", // 64
    "ffdf5a91", "ff30bd1e", "ff2551b8", // 65
    "ff16dd8f", "ffcf1aad", "ff947b1d", // 66
    "fff516c2", "ff5bcb1e", "ff23a4bc", // 67
    "ffe16473", "ff21df32", "ff4264a9", // 68
    "ff41db70", "ffcb19f0", "ffd06343", // 69
    "ffe18b65", "ff48b86e", "ff3f32b9", // 70
    "ff9be354", "ff5958e7", "ffb83d8c", // 71
    "ff2cd318", "ff6d38d8", "ff952d37", // 72
    "ff438dfb", "ffbd2d23", "ff8ccf19", // 73
    "ff69aeff", "ffb8243b", "ff3cd213", // 74
    "fffd8447", "ff1defad", "ff732fa7", // 75
    "ff896df8", "ffea803b", "ff3ad086", // 76
    "ffb3d61f", "ff4575c1", "ffcf10aa", // 77
    "ff1e78e4", "ffb3111a", "ff71da10", // 78
    "ffe12777", "ff2dc50c", "ff5a8ae3", // 79
    "fffd2d80", "ff47ca14", "ff1e5bcc", // 80
    "ffcb2f8f", "ff2ec212", "ff5584df", // 81
    "ff5bec91", "ffb85ef9", "ffd49734", // 82
    "ffd436c6", "ff82c642", "ff2b9a96", // 83
    "ff1549f5", "ffb8243f", "ff70be27", // 84
    "fffc4899", "ff5dcf3f", "ff526eeb", // 85
    "ffe91167", "ff92f05f", "ff2c71b4", // 86
    "ff34e3ad", "ffa727cb", "ff906819", // 87
    "ffd0c343", "ff0ee1ec", "ffb138c2", // 88
    "ff41d055", "ff8342dc", "ffb4523a", // 89
    "ff31c018", "ff4a24c9", "fff21d2a", // 90
    "ffd2680b", "ff41cfc7", "ff5a25f2", // 91
    "ffe6d056", "ff2fc1eb", "ff911ec5", // 92
    "fffb469c", "ff5fb622", "ff1dadec", // 93
    "ffdda93e", "ff24a7d1", "ff8a40ce", // 94
    "ffe05d36", "ff1ffa7e", "ff291da4", // 95
    "ff7dfd20", "ff0f0fcf", "ff941054", // 96
    "ff26ce40", "ffa84ae0", "ffa31808", // 97
    "ff4c6be8", "ffd64827", "ff55a338", // 98
    "ffff679b", "ffcea540", "ff283ce8", // 99
    "ffdf8e89", "ff64b237", "ffcd332a", // 100
};

// Built during static initialisation, so the initialiser of a static object in another source file
// must not rely on it.
const juce::String allowedCharacters ("qwertyuiopasdfghjklzxcvbnmQWERTYUIOPASDFGHJKLZXCVBNM0123456789");

// Keeps ASCII letters and digits only, dropping spaces and accented letters too: "Über 1" becomes
// "ber1".
juce::String keepAllowed (const juce::String& text)
{
    return text.retainCharacters (allowedCharacters);
}

// The eight digits are alpha, red, green and blue, two each. Read as a 64-bit number, a text
// starting with "ff" stays positive, and the cast to 32 bits loses nothing.
juce::uint32 parseColour (const char* text)
{
    return static_cast<juce::uint32> (juce::String (text).getHexValue64());
}
} // namespace

std::vector<MapColourScheme> getDefaultMapColourSchemes()
{
    std::vector<MapColourScheme> schemes;
    schemes.reserve (numSchemes);

    // Scheme k owns the texts 3k to 3k + 2: k = 2 reads texts 6, 7 and 8, and the last, k = 100,
    // reads 300 to 302, the end of the table.
    for (size_t k = 0; k < numSchemes; ++k)
        schemes.push_back ({ parseColour (paletteTexts[3 * k]), parseColour (paletteTexts[3 * k + 1]),
                             parseColour (paletteTexts[3 * k + 2]) });

    return schemes;
}

MapColourScheme getRandomMapColourScheme()
{
    juce::Random random;
    random.setSeedRandomly();
    // The draw gives 0 to 100, so the index is always inside the list. The scheme is copied out
    // before the temporary list goes.
    return getDefaultMapColourSchemes()[static_cast<size_t> (random.nextInt (numSchemes))];
}

juce::String makeMapAcronym (const juce::String& name)
{
    // Serves only the tests for empty and very short names. The later rules go back to the full
    // name, because the separators between words are gone here.
    const auto filtered = keepAllowed (name);

    // A name made only of other characters, such as "--", gives an empty label.
    if (filtered.isEmpty())
        return {};

    // One or two usable characters are the label as they stand: "a b" gives "AB".
    if (filtered.length() <= 2)
        return filtered.toUpperCase();

    juce::StringArray tokens;

    // Each separator splits on its own, so "Kick - Snare" also yields empty tokens between the
    // words, which are dropped. Filtering every token first keeps punctuation from becoming an
    // initial: "(Old) Kit" gives "OK", not "(K".
    for (auto token : juce::StringArray::fromTokens (name, " ,.-", {}))
        if (token = keepAllowed (token); token.isNotEmpty())
            tokens.add (token);

    // Words after the second are ignored, and digits count as initials: "808 Drum Kit" gives "8D".
    if (tokens.size() >= 2)
        return (tokens[0].substring (0, 1) + tokens[1].substring (0, 1)).toUpperCase();

    // Upper case comes first, since only capital vowels are listed for removal. "Kick" becomes
    // "KCK" and gives "KC"; digits stay, so "Audio1" gives "D1".
    const auto consonants = name.toUpperCase().removeCharacters ("AEIOU");

    if (consonants.length() >= 2)
        return consonants.substring (0, 2);

    // Reached with fewer than two characters left after the vowels go: "Audio" leaves only "D", so
    // its first two letters give "AU".
    return name.substring (0, 2).toUpperCase();
}
} // namespace model
