#pragma once

#include "parameters/Parameters.h"

#include <array>
#include <optional>

namespace vorn::state
{
// The version each state chunk is written with, in its `version` attribute. Raise it, with a step in
// Migration.cpp, when a change would make an old session sound different, such as a new parameter whose
// default is not the sound sessions had without it.
inline constexpr int currentStateVersion = 1;

// A chunk's parameter values by Param; empty where the chunk had no usable value.
using StoredValues = std::array<std::optional<float>, parameterTable.size()>;

// The version a chunk's `version` attribute names. Chunks without one (or with one that is not a version)
// are of version 1: they had version 1's fields.
int chunkVersion(const juce::String& versionAttribute);

// Brings the values of a chunk written with `fromVersion` to the current version, so the session sounds as
// it did. The current version and later ones pass through: a later chunk loads the fields this one knows.
void migrate(int fromVersion, StoredValues& values);
} // namespace vorn::state
