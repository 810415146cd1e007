// Must compile: the views see the models (the check's control).
#include "model/DrumKit.h"
