// Must not compile: only the views and the plug-in see the framework's window modules.
#include <juce_gui_basics/juce_gui_basics.h>
