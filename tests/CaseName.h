#pragma once

#include <cctype>
#include <string>

namespace vorn::test
{
// A test-case name ctest can print, from free text: letters and digits stay, runs of anything
// else become one underscore.
inline std::string caseName(const std::string& text)
{
    std::string name;
    for (const auto c : text)
    {
        if (std::isalnum((unsigned char) c))
            name += c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    while (!name.empty() && name.back() == '_')
        name.pop_back();
    return name.empty() ? "unnamed" : name;
}
} // namespace vorn::test
