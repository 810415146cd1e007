// Must not compile: the data layer lies below the models.
#include "model/DrumKit.h"
