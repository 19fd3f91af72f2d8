#include "state/Migration.h"

#include "state/StoredNumbers.h"

#include <algorithm>

namespace vorn::state
{
namespace
{
// What a chunk of version `from` needs to sound the same in version `from + 1`, one step per version. A
// parameter added in version 2 whose default is not the old sound would give version 1 chunks that sound:
//     {1, [](StoredValues& v) { v[(size_t) Param::newOne] = v[(size_t) Param::newOne].value_or(oldSound); }},
struct Step
{
    int from;
    void (*apply)(StoredValues&);
};

constexpr std::array<Step, 0> steps{};

constexpr bool oneStepPerVersion()
{
    for (size_t i = 0; i < steps.size(); ++i)
        if (steps[i].from != (int) i + 1 || steps[i].apply == nullptr)
            return false;
    return steps.size() == currentStateVersion - 1;
}
static_assert(oneStepPerVersion(), "each version after the first needs its step, in order");
} // namespace

int chunkVersion(const juce::String& versionAttribute)
{
    const auto value = readStoredNumber(versionAttribute);
    if (!std::isfinite(value) || value < 1.0)
        return 1;
    return (int) std::min(std::floor(value), (double) std::numeric_limits<int>::max());
}

void migrate(int fromVersion, StoredValues& values)
{
    for (const auto& step : steps)
        if (fromVersion <= step.from)
            step.apply(values);
}
} // namespace vorn::state
