#pragma once

#include <cstddef>
#include <string_view>

// The framework's XML parser, the value tree built from it and the element destructor all recurse once
// per level of nesting, so a small file of deeply nested elements overflows the stack. Documents are
// measured here first, in one pass without recursion. The count errs high: every '<' that is not a
// closing tag, comment, processing instruction or CDATA section opens a level unless it closes itself,
// and only quoted attribute values that the parser reads as values are skipped.
// Entity declarations can expand into elements that the text does not show, so a document declaring
// any is refused as well; neither the preset file nor the state chunk uses them.
inline constexpr int maxXmlNesting = 64;

inline bool isXmlNestingWithin(std::string_view text, int maxDepth)
{
    const auto startsWith = [&text](size_t at, std::string_view prefix)
    { return text.compare(at, prefix.size(), prefix) == 0; };
    const auto startsWithIgnoringCase = [&text](size_t at, std::string_view prefix)
    {
        if (text.size() - at < prefix.size())
            return false;
        for (size_t i = 0; i < prefix.size(); ++i)
            if ((text[at + i] | 0x20) != (prefix[i] | 0x20))
                return false;
        return true;
    };
    const auto skipSpaces = [&text](size_t from)
    {
        while (from < text.size() &&
               (text[from] == ' ' || text[from] == '\t' || text[from] == '\r' || text[from] == '\n'))
            ++from;
        return from;
    };
    // ASCII only: the parser may refuse other characters in names, and then reads what follows as text.
    const auto isIdentifierChar = [](char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-' || c == ':' || c == '.';
    };
    const auto skipIdentifier = [&](size_t from)
    {
        while (from < text.size() && isIdentifierChar(text[from]))
            ++from;
        return from;
    };
    // Position just after the terminator, or the end when there is none (the parser stops there too).
    const auto skipPast = [&text](size_t from, std::string_view terminator)
    {
        const auto found = text.find(terminator, from);
        return found == std::string_view::npos ? text.size() : found + terminator.size();
    };

    int depth = 0;
    size_t at = 0;
    while (at < text.size())
    {
        if (text[at] != '<')
        {
            ++at;
            continue;
        }
        if (startsWithIgnoringCase(at, "<!entity"))
            return false;
        if (startsWith(at, "<!--"))
        {
            at = skipPast(at + 4, "-->");
            continue;
        }
        if (startsWith(at, "<?"))
        {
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
            depth = depth > 0 ? depth - 1 : 0;
            at += 2;
            continue;
        }

        // An opening tag, read as the parser reads it: a name, then name="value" pairs. Anything else
        // ends the tag; it is counted as open and the scan goes on from there, so nothing is skipped
        // that the parser might read as elements.
        at = skipSpaces(at + 1);
        at = skipIdentifier(at);
        bool closesItself = false;
        for (;;)
        {
            at = skipSpaces(at);
            if (at + 1 < text.size() && text[at] == '/' && text[at + 1] == '>')
            {
                closesItself = true;
                break;
            }
            if (at >= text.size() || !isIdentifierChar(text[at]))
                break;
            at = skipSpaces(skipIdentifier(at));
            if (at >= text.size() || text[at] != '=')
                break;
            at = skipSpaces(at + 1);
            if (at >= text.size() || (text[at] != '"' && text[at] != '\''))
                break;
            const auto quote = text.find(text[at], at + 1);
            at = quote == std::string_view::npos ? text.size() : quote + 1;
        }
        if (closesItself)
        {
            at += 2;
            continue;
        }
        if (++depth > maxDepth)
            return false;
        if (at < text.size() && text[at] == '>')
            ++at;
    }
    return true;
}
