#pragma once

#include "Options.h"

namespace vorn::eq
{
// vorn-eq layout [--size WxH]: where each control of the editor sits, for scripts that drive the editor
// with a pointer.
int runLayout(const Invocation& invocation);
} // namespace vorn::eq
