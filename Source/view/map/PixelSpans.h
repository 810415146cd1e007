#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstring>
#include <utility>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

/** Spans of packed pixels drawn on at once, as the framework draws them pixel by pixel. */
namespace view::pixel_spans
{
/** One colour made ready to blend over spans: the letters of a line come as many short runs
    of a few shades, and a run blended with the shade of the run before it reuses what that
    one made. */
class PreparedColour
{
public:
    PreparedColour() = default;
    explicit PreparedColour (juce::PixelARGB c) noexcept { set (c); }

    void set (juce::PixelARGB c) noexcept
    {
        colour = c;
#if defined(__SSE2__)
        // Sixteen pixels are 48 bytes: three registers, each with its own phase of the
        // channels. The pattern of one pixel is doubled until it fills them.
        juce::PixelRGB shade;
        shade.set (c);
        alignas (16) juce::uint8 pattern[48];
        std::memcpy (pattern, &shade, 3);
        std::memcpy (pattern + 3, pattern, 3);
        std::memcpy (pattern + 6, pattern, 6);
        std::memcpy (pattern + 12, pattern, 12);
        std::memcpy (pattern + 24, pattern, 24);
        for (int v = 0; v < 3; ++v)
            patterns[v] = _mm_load_si128 (reinterpret_cast<const __m128i*> (pattern + 16 * v));
        left = _mm_set1_epi16 (static_cast<short> (0x100 - c.getAlpha()));
#endif
    }

    juce::PixelARGB get() const noexcept { return colour; }

private:
    friend void blendColour (juce::PixelRGB*, int, int, const PreparedColour&) noexcept;
    juce::PixelARGB colour;
#if defined(__SSE2__)
    __m128i patterns[3] {};
    __m128i left {};
#endif
};

/** Whether a span of this many pixels, with this many from its start to the end of the line,
    is blended in blocks: a few pixels cost less one by one than a block costs. */
constexpr bool isBlendedAsABlock (int count, int room) noexcept
{
#if defined(__SSE2__)
    return count >= 4 && room >= 16;
#else
    juce::ignoreUnused (count, room);
    return false;
#endif
}

/** Blends one colour over a span of packed pixels, giving what juce::PixelRGB::blend gives
    pixel by pixel: each channel the colour's plus the pixel's scaled by what the colour's alpha
    leaves, truncated and held at 255. Sixteen pixels at a time where the processor allows; a
    shorter span is blended in a block of sixteen that puts back the pixels past it, when the
    line has room for the block. */
inline void blendColour (juce::PixelRGB* pixels, int count, int room, const PreparedColour& prepared) noexcept
{
    static_assert (sizeof (juce::PixelRGB) == 3, "the pixels lie packed");
    const auto colour = prepared.colour;
    auto x = 0;
#if defined(__SSE2__)
    if (isBlendedAsABlock (count, room))
    {
        const __m128i places[] = { _mm_setr_epi8 (0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                                   _mm_setr_epi8 (16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31),
                                   _mm_setr_epi8 (32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47) };
        const auto left = prepared.left;
        const auto zero = _mm_setzero_si128();
        const auto blendBlock = [&] (juce::uint8* bytes, int pixelsInBlock)
        {
            const auto end = _mm_set1_epi8 (static_cast<char> (3 * pixelsInBlock));
            for (int v = 0; v < 3; ++v)
            {
                const auto d = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (bytes + 16 * v));
                const auto low = _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpacklo_epi8 (d, zero), left), 8);
                const auto high = _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpackhi_epi8 (d, zero), left), 8);
                const auto blended = _mm_adds_epu8 (_mm_packus_epi16 (low, high), prepared.patterns[v]);
                const auto inside = _mm_cmplt_epi8 (places[v], end);
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (bytes + 16 * v),
                                  _mm_or_si128 (_mm_and_si128 (inside, blended), _mm_andnot_si128 (inside, d)));
            }
        };
        for (; x + 16 <= count; x += 16)
            blendBlock (reinterpret_cast<juce::uint8*> (pixels + x), 16);
        if (x < count && room - x >= 16)
        {
            blendBlock (reinterpret_cast<juce::uint8*> (pixels + x), count - x);
            return;
        }
    }
#else
    juce::ignoreUnused (room);
#endif
    for (; x < count; ++x)
        pixels[x].blend (colour);
}

inline void blendColour (juce::PixelRGB* pixels, int count, int room, juce::PixelARGB colour) noexcept
{
    blendColour (pixels, count, room, PreparedColour (colour));
}

#if defined(__SSE2__)
/** Sixteen bytes of packed pixels with sixteen of colour and alpha blended over them: each
    byte d becomes c + d - (d * a + 255) / 256, held at 255. */
inline __m128i blendPremultipliedBlock (__m128i d, __m128i c, __m128i a) noexcept
{
    const auto zero = _mm_setzero_si128();
    const auto roundUp = _mm_set1_epi16 (255);
    const auto half = [&] (__m128i pixel, __m128i colour, __m128i alpha)
    {
        const auto taken = _mm_srli_epi16 (_mm_add_epi16 (_mm_mullo_epi16 (pixel, alpha), roundUp), 8);
        return _mm_add_epi16 (_mm_sub_epi16 (pixel, taken), colour);
    };
    const auto low = half (_mm_unpacklo_epi8 (d, zero), _mm_unpacklo_epi8 (c, zero), _mm_unpacklo_epi8 (a, zero));
    const auto high = half (_mm_unpackhi_epi8 (d, zero), _mm_unpackhi_epi8 (c, zero), _mm_unpackhi_epi8 (a, zero));
    return _mm_packus_epi16 (low, high);
}

/** Blends as blendPremultipliedBlock does the first `count` of sixteen bytes, putting back the rest. */
inline void blendPremultipliedPart (juce::uint8* bytes, const juce::uint8* colours, const juce::uint8* alphas, int count) noexcept
{
    const auto d = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (bytes));
    const auto blended = blendPremultipliedBlock (d, _mm_loadu_si128 (reinterpret_cast<const __m128i*> (colours)),
                                                  _mm_loadu_si128 (reinterpret_cast<const __m128i*> (alphas)));
    const auto inside = _mm_cmplt_epi8 (_mm_setr_epi8 (0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                                        _mm_set1_epi8 (static_cast<char> (count)));
    _mm_storeu_si128 (reinterpret_cast<__m128i*> (bytes),
                      _mm_or_si128 (_mm_and_si128 (inside, blended), _mm_andnot_si128 (inside, d)));
}
#endif

/** Blends bytes ready in the frame's order over as many bytes of packed pixels, giving what
    juce::PixelRGB::blend gives a premultiplied colour: each channel the colour's plus the
    pixel's scaled by what the colour's alpha leaves, truncated and held at 255. The pixel's
    share, d * (256 - a) >> 8, is worked as d less d * a rounded up, which stays in sixteen
    bits. Sixteen bytes at a time where the processor allows, with a last shorter block that
    puts back the bytes past the span when the line has room for it; the colours and alphas
    are then read sixteen bytes on from any byte of the span. */
inline void blendPremultiplied (juce::uint8* bytes, const juce::uint8* colours, const juce::uint8* alphas, int count, int room) noexcept
{
    auto i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= count; i += 16)
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (bytes + i),
                          blendPremultipliedBlock (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (bytes + i)),
                                                   _mm_loadu_si128 (reinterpret_cast<const __m128i*> (colours + i)),
                                                   _mm_loadu_si128 (reinterpret_cast<const __m128i*> (alphas + i))));
    if (i < count && room - i >= 16)
    {
        blendPremultipliedPart (bytes + i, colours + i, alphas + i, count - i);
        return;
    }
#else
    juce::ignoreUnused (room);
#endif
    for (; i < count; ++i)
    {
        const auto d = static_cast<unsigned> (bytes[i]);
        bytes[i] = static_cast<juce::uint8> (juce::jmin (255u, colours[i] + d - ((d * alphas[i] + 255u) >> 8)));
    }
}

} // namespace view::pixel_spans
