#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <string_view>

// The state chunk and the user preset file are read with expat, a streaming parser that keeps its open
// elements on the heap, into the few fields they hold: no tree of untrusted text is built, and nothing
// recurses per level of nesting. Besides what is not well-formed XML, it refuses what neither file holds
// as the framework writes them: document type sections (so no entity is ever declared, expanded or
// loaded), processing instructions inside an element, names beyond ASCII and nesting past a limit.
namespace vorn::state
{
inline constexpr int maxXmlNesting = 64;

enum class XmlRefusal
{
    none,
    notWellFormed,
    tooDeep,
    declarations,         // a document type section, with or without entity declarations
    strayAmpersand,       // an '&' that starts no reference XML knows
    nameBeyondAscii,      // a tag or attribute name with bytes beyond ASCII
    invalidName,          // a tag or attribute name starting with a digit, '-' or '.'
    instructionInContent, // a processing instruction between an element's tags
};

// One element's attributes as the parser hands them over. Names match exactly, letter case included, as
// the framework's look-ups did.
class XmlAttributes
{
public:
    explicit XmlAttributes(const char** namesAndValues) noexcept : pairs(namesAndValues) {}

    // The attribute's value, or nothing when the element has no attribute of that name.
    std::optional<juce::String> find(std::string_view name) const;
    // The value, or empty text when there is none.
    juce::String get(std::string_view name) const { return find(name).value_or(juce::String()); }

private:
    const char** pairs;
};

struct XmlReading
{
    XmlRefusal refusal = XmlRefusal::none;
    // The parser's own words and the line, for a document that is not well-formed.
    juce::String detail;

    bool succeeded() const noexcept { return refusal == XmlRefusal::none; }
};

struct XmlVisitor
{
    // depth is 1 for the root element.
    std::function<void(int depth, std::string_view tag, const XmlAttributes&)> elementStarts;
    std::function<void(int depth)> elementEnds;
};

// Reads UTF-8 text (any encoding it declares is ignored, as the framework ignored it) up to the end of its
// root element; what follows the root is not read, as the framework did not read it. What the visitor was
// told is only to be used when the reading succeeded.
XmlReading readXml(std::string_view utf8, const XmlVisitor& visitor);

// Letter case aside, as the framework's tag look-ups compared.
bool tagIs(std::string_view tag, std::string_view name) noexcept;
} // namespace vorn::state
