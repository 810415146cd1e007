// Must not compile: the analysis layer does not use the network, though it is added after it.
#include "network/HttpRequest.h"
