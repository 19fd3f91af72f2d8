#include "dsp/ChannelModel.h"

#include <gtest/gtest.h>
