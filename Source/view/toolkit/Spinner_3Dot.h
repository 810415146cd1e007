#pragma once

#include "Spinner.h"

namespace view
{
/** Three dots pulsing in a row, each a sixth of a 1.5 s cycle behind the previous. */
class Spinner_3Dot : public Spinner
{
public:
    Spinner_3Dot();

    /** The diameter of dot i (0..2) at the current time: 3 to 6 pixels. */
    float getDotSize (int i) const;

    void paint (juce::Graphics& g) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Spinner_3Dot)
};
} // namespace view
