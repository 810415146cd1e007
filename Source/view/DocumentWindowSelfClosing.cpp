/*
 * Closes a window by self-deletion, subject to a callback's answer.
 */
#include "DocumentWindowSelfClosing.h"

namespace view
{
DocumentWindowSelfClosing::~DocumentWindowSelfClosing()
{
    onClose = nullptr;
}

void DocumentWindowSelfClosing::closeButtonPressed()
{
    // With no callback set, the window stays; deletion requires it heap-allocated.
    if (onClose && onClose())
        delete this;
}
} // namespace view
