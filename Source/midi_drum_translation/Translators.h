#pragma once

namespace midi_drum_translation
{
/** Maps the notes of a controller's or host's drum layout to the kit's pads (0 to 63) and back.
    Results are returned as computed, even outside the pad or note range: callers range-check them.
    Translators are used on the audio thread, so they hold no more than a root note. */
class Translator_Base
{
public:
    virtual ~Translator_Base() = default;

    virtual int noteToPad (int note) const noexcept = 0;
    virtual int padToNote (int pad) const noexcept = 0;
};

/** Pad 0 sits on a movable root note; the default layout. */
class RelativeRootNote final : public Translator_Base
{
public:
    static constexpr int defaultRootNote = 36;

    explicit RelativeRootNote (int root = defaultRootNote) noexcept : rootNote (root) {}

    int noteToPad (int note) const noexcept override { return note - rootNote; }
    int padToNote (int pad) const noexcept override { return pad + rootNote; }

    void setRootNote (int root) noexcept { rootNote = root; }
    int getRootNote() const noexcept { return rootNote; }

private:
    int rootNote;
};

/** The General MIDI drum map, which starts at note 35 (acoustic bass drum). */
class GeneralMIDI final : public Translator_Base
{
public:
    int noteToPad (int note) const noexcept override { return note - 35; }
    int padToNote (int pad) const noexcept override { return pad + 35; }
};

/** The Launchpad's drum rack layout when a DAW controls it: pads from note 36 upwards. */
class LaunchpadAbleton final : public Translator_Base
{
public:
    int noteToPad (int note) const noexcept override { return note - 36; }
    int padToNote (int pad) const noexcept override { return pad + 36; }
};

/** The Launchpad's own 8 x 8 grid: row r (1 to 8, from the bottom) sends notes r * 10 + 1 to r * 10 + 8.
    Notes between the rows are not rejected; they land on neighbouring pads. */
class LaunchpadStandalone final : public Translator_Base
{
public:
    int noteToPad (int note) const noexcept override { return (note - 1) % 10 + (note / 10 - 1) * 8; }
    int padToNote (int pad) const noexcept override { return pad % 8 + (pad / 8) * 10 + 11; }
};
} // namespace midi_drum_translation
