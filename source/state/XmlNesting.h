#pragma once

#include <cstddef>
#include <string_view>

// The framework's XML parser, the value tree built from it and the element destructor all recurse once
// per level of nesting, so a small file of deeply nested elements overflows the stack. Documents are
// measured here first, in one pass without recursion, reading the text as the parser reads it: skipping
// comments and processing instructions inside tags as well as between them, and quoted attribute values. The
// count errs high: every
// '<' that is not a closing tag, comment, processing instruction or CDATA section opens a level unless it
// closes itself.
// What the parser reads in ways a single pass cannot follow is refused (neither the preset file nor the
// state chunk has any of it, as the framework writes them):
// - entity declarations and document type sections, which can expand into elements or hide them;
// - an '&' that does not start one of the five named references or a numeric one ending in ';': the
//   parser jumps from any other '&' to the next ';', wherever it is;
// - a name with bytes beyond ASCII, which the parser may or may not read as part of the name;
// - a name starting with a digit, '-' or '.', which the parser reads but the element it builds calls
//   invalid;
// - a processing instruction inside an element's content: the parser skips it, meets text, steps back
//   before it to read the text and stops at its '<' again, for ever.
inline constexpr int maxXmlNesting = 64;

enum class XmlNestingCheck
{
    within,
    tooDeep,
    declarations,         // entity declarations or a document type section
    strayAmpersand,       // an '&' that starts no reference the parser reads in place
    nameBeyondAscii,      // a tag or attribute name with bytes beyond ASCII
    invalidName,          // a tag or attribute name starting with a digit, '-' or '.'
    instructionInContent, // a processing instruction between an element's tags
};

inline XmlNestingCheck checkXmlNesting(std::string_view text, int maxDepth)
{
    const auto startsWith = [&text](size_t at, std::string_view prefix)
    { return text.compare(at, prefix.size(), prefix) == 0; };
    // Letters only: folding any other byte would match a control character with ';' or '<'.
    const auto lowerCase = [](char c) { return c >= 'A' && c <= 'Z' ? (char) (c - 'A' + 'a') : c; };
    const auto startsWithIgnoringCase = [&text, &lowerCase](size_t at, std::string_view prefix)
    {
        if (text.size() - at < prefix.size())
            return false;
        for (size_t i = 0; i < prefix.size(); ++i)
            if (lowerCase(text[at + i]) != lowerCase(prefix[i]))
                return false;
        return true;
    };
    // Position just after the terminator, or the end when there is none (the parser stops there too).
    const auto skipPast = [&text](size_t from, std::string_view terminator)
    {
        const auto found = text.find(terminator, from);
        return found == std::string_view::npos ? text.size() : found + terminator.size();
    };
    // Spaces, comments and processing instructions, as the parser skips them between and inside tags.
    const auto skipSpaces = [&](size_t from)
    {
        for (;;)
        {
            // The parser's white space: the space and the controls from tab to carriage return.
            while (from < text.size() && (text[from] == ' ' || (text[from] >= '\t' && text[from] <= '\r')))
                ++from;
            if (startsWith(from, "<!--"))
                from = skipPast(from + 4, "-->");
            else if (startsWith(from, "<?"))
                from = skipPast(from + 2, "?>");
            else
                return from;
        }
    };
    const auto isIdentifierChar = [](char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-' || c == ':' || c == '.';
    };
    const auto isBeyondAscii = [](char c) { return (unsigned char) c >= 0x80; };
    const auto startsNoName = [](char c) { return (c >= '0' && c <= '9') || c == '-' || c == '.'; };
    const auto skipIdentifier = [&](size_t from)
    {
        while (from < text.size() && isIdentifierChar(text[from]))
            ++from;
        return from;
    };
    const auto isDigitOfBase = [](char c, int base)
    { return (c >= '0' && c <= '9') || (base == 16 && ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')); };
    // A reference the parser reads in place: &amp; &quot; &apos; &lt; &gt; (any case), &#digits; or &#xhex;.
    const auto isPlainReference = [&](size_t at)
    {
        for (const auto* name : {"&amp;", "&quot;", "&apos;", "&lt;", "&gt;"})
            if (startsWithIgnoringCase(at, name))
                return true;
        if (!startsWith(at, "&#"))
            return false;
        auto from = at + 2;
        const auto hex = from < text.size() && (text[from] | 0x20) == 'x';
        from += hex ? 1 : 0;
        const auto maxDigits = hex ? 8u : 12u;
        size_t digits = 0;
        while (from + digits < text.size() && isDigitOfBase(text[from + digits], hex ? 16 : 10))
            ++digits;
        return digits > 0 && digits <= maxDigits && from + digits < text.size() && text[from + digits] == ';';
    };

    size_t at = 0;
    int depth = 0;
    while (at < text.size())
    {
        if (text[at] == '&')
        {
            if (!isPlainReference(at))
                return XmlNestingCheck::strayAmpersand;
            ++at;
            continue;
        }
        if (text[at] != '<')
        {
            ++at;
            continue;
        }
        if (startsWithIgnoringCase(at, "<!entity") || startsWithIgnoringCase(at, "<!doctype"))
            return XmlNestingCheck::declarations;
        if (startsWith(at, "<!--"))
        {
            at = skipPast(at + 4, "-->");
            continue;
        }
        if (startsWith(at, "<?"))
        {
            if (depth > 0)
                return XmlNestingCheck::instructionInContent;
            at = skipPast(at + 2, "?>");
            continue;
        }
        if (startsWith(at, "<![CDATA["))
        {
            at = skipPast(at + 9, "]]>");
            continue;
        }
        if (startsWith(at, "</"))
        {
            // The parser skips to the next '>' whatever comes before it.
            depth = depth > 0 ? depth - 1 : 0;
            at = skipPast(at + 2, ">");
            continue;
        }

        // An opening tag, read as the parser reads it: a name, then name="value" pairs. Anything else
        // ends the tag; it is counted as open and the scan goes on from there as text, as the parser goes on.
        at = skipSpaces(at + 1);
        if (at < text.size() && startsNoName(text[at]))
            return XmlNestingCheck::invalidName;
        at = skipIdentifier(at);
        bool closesItself = false;
        for (;;)
        {
            at = skipSpaces(at);
            if (at < text.size() && isBeyondAscii(text[at]))
                return XmlNestingCheck::nameBeyondAscii;
            if (at + 1 < text.size() && text[at] == '/' && text[at + 1] == '>')
            {
                closesItself = true;
                break;
            }
            if (at >= text.size() || !isIdentifierChar(text[at]))
                break;
            if (startsNoName(text[at]))
                return XmlNestingCheck::invalidName;
            at = skipIdentifier(at);
            if (at < text.size() && isBeyondAscii(text[at]))
                return XmlNestingCheck::nameBeyondAscii;
            at = skipSpaces(at);
            if (at >= text.size())
                break;
            if (text[at] != '=')
            {
                ++at; // the parser takes the character it expected to be '=' and reads on from the next
                break;
            }
            at = skipSpaces(at + 1);
            if (at >= text.size() || (text[at] != '"' && text[at] != '\''))
                break;
            const auto quote = text[at];
            for (++at; at < text.size() && text[at] != quote; ++at)
                if (text[at] == '&' && !isPlainReference(at))
                    return XmlNestingCheck::strayAmpersand;
            at = at < text.size() ? at + 1 : at;
        }
        if (closesItself)
        {
            at += 2;
            continue;
        }
        if (++depth > maxDepth)
            return XmlNestingCheck::tooDeep;
        if (at < text.size() && text[at] == '>')
            ++at;
    }
    return XmlNestingCheck::within;
}

inline bool isXmlNestingWithin(std::string_view text, int maxDepth)
{
    return checkXmlNesting(text, maxDepth) == XmlNestingCheck::within;
}
