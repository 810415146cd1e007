// A view's header, which the data layer below must not reach.
#pragma once
