// Must not compile: the models lie below the views.
#include "view/Style.h"
