#pragma once

// Everything JUCE's PNG code needs is in png.h.
#include "png.h"
