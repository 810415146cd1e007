// Must be refused: written relative to its own folder, the include reaches the views' header.
#include "../view/Style.h"
