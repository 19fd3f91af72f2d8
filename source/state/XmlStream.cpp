/*
 * Streams XML text through expat to a visitor's callbacks, building no tree. readXml hands expat
 * one Reader, which the handlers share to count depth and to record how the reading ended: at the
 * root's end or at a refusal. Either ending stops the parser, and readXml then turns the Reader's
 * flags, or expat's own error, into the result. Elements reach the visitor before the rest of the
 * text is checked, so what a visitor has gathered counts only once readXml succeeds.
 */
#include "state/XmlStream.h"

#include <expat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

namespace vorn::state
{
namespace
{
struct Reader
{
    XML_Parser parser;
    const XmlVisitor& visitor;
    int depth = 0;
    bool rootClosed = false;
    XmlRefusal refusal = XmlRefusal::none;

    // Expat can still make a callback after XML_StopParser, such as the end of an empty element
    // whose start was refused, so the handlers ask this before they touch depth or the visitor.
    bool stopped() const noexcept { return rootClosed || refusal != XmlRefusal::none; }

    void refuse(XmlRefusal why)
    {
        refusal = why;
        XML_StopParser(parser, XML_FALSE);
    }
};

bool isBeyondAscii(char c) noexcept
{
    return (unsigned char) c >= 0x80;
}

bool nameIsAscii(const char* name) noexcept
{
    return std::none_of(name, name + std::strlen(name), isBeyondAscii);
}

void XMLCALL elementStarts(void* data, const XML_Char* tag, const XML_Char** attributes)
{
    auto& reader = *static_cast<Reader*>(data);
    if (reader.stopped())
        return;
    // Counted before the visitor is called, so the root is at depth 1; with a limit of 64, an
    // element at depth 64 passes and one at 65 is refused.
    if (++reader.depth > maxXmlNesting)
        return reader.refuse(XmlRefusal::tooDeep);
    if (!nameIsAscii(tag))
        return reader.refuse(XmlRefusal::nameBeyondAscii);
    // Expat lists names and values in turn up to a null, so steps of two check the names alone;
    // values may hold any UTF-8.
    for (auto** name = attributes; *name != nullptr; name += 2)
        if (!nameIsAscii(*name))
            return reader.refuse(XmlRefusal::nameBeyondAscii);
    if (reader.visitor.elementStarts)
        reader.visitor.elementStarts(reader.depth, tag, XmlAttributes(attributes));
}

void XMLCALL elementEnds(void* data, const XML_Char*)
{
    auto& reader = *static_cast<Reader*>(data);
    if (reader.stopped())
        return;
    if (reader.visitor.elementEnds)
        reader.visitor.elementEnds(reader.depth);
    // Lowered after the visitor's call, so an element's start and end report the same depth. At 0
    // the root is closed, and text after it is left unread.
    if (--reader.depth == 0)
    {
        reader.rootClosed = true;
        XML_StopParser(reader.parser, XML_FALSE);
    }
}

void XMLCALL instruction(void* data, const XML_Char*, const XML_Char*)
{
    auto& reader = *static_cast<Reader*>(data);
    // At depth 0 an instruction before the root passes without effect.
    if (!reader.stopped() && reader.depth > 0)
        reader.refuse(XmlRefusal::instructionInContent);
}

void XMLCALL documentTypeStarts(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
    auto& reader = *static_cast<Reader*>(data);
    if (!reader.stopped())
        reader.refuse(XmlRefusal::declarations);
}

void XMLCALL entityDeclared(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                            const XML_Char*, const XML_Char*, const XML_Char*)
{
    auto& reader = *static_cast<Reader*>(data);
    if (!reader.stopped())
        reader.refuse(XmlRefusal::declarations);
}

bool isNameChar(char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == ':' || c == '.';
}

bool isSpace(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Names the fault the parser stopped at where it is one the user can be told more plainly about.
XmlRefusal refusalFor(XML_Error error, std::string_view text, long at)
{
    // A complete reference to an unknown name, such as "&nbsp;", gets this error of its own; the
    // checks below handle text that broke off mid-token.
    if (error == XML_ERROR_UNDEFINED_ENTITY)
        return XmlRefusal::strayAmpersand;
    if ((error != XML_ERROR_INVALID_TOKEN && error != XML_ERROR_SYNTAX) || at < 0 ||
        (size_t) at >= text.size())
        return XmlRefusal::notWellFormed;
    const auto here = text[(size_t) at];
    const auto before = at > 0 ? text[(size_t) at - 1] : '\0';
    // For "<1a" stopped at the '1', here is '1' and before is '<', so a name was about to start
    // with a digit.
    if ((here == '-' || here == '.' || (here >= '0' && here <= '9')) && (before == '<' || isSpace(before)))
        return XmlRefusal::invalidName;
    if (isBeyondAscii(here) && (before == '<' || isNameChar(before)))
        return XmlRefusal::nameBeyondAscii;
    // An '&' itself, or "&name" that ends in anything but ';'.
    if (here == '&')
        return XmlRefusal::strayAmpersand;
    // Looks back at most 64 bytes for the '&' of an unfinished reference. In "&nbsp " stopped at
    // the space, at is 5: the scan passes p, s, b and n, then finds '&' at 0. A character that is
    // neither a name character nor '#' ends it.
    for (auto from = (size_t) at; from-- > 0 && (size_t) at - from <= 64;)
    {
        if (text[from] == '&')
            return XmlRefusal::strayAmpersand;
        if (!isNameChar(text[from]) && text[from] != '#')
            break;
    }
    return XmlRefusal::notWellFormed;
}
} // namespace

std::optional<juce::String> XmlAttributes::find(std::string_view name) const
{
    // Names must match in case here, unlike tags in tagIs. An attribute present but empty gives an
    // empty string, not nullopt.
    for (auto** attribute = pairs; *attribute != nullptr; attribute += 2)
        if (name == attribute[0])
            return juce::String::fromUTF8(attribute[1]);
    return std::nullopt;
}

bool tagIs(std::string_view tag, std::string_view name) noexcept
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? (char) (c - 'A' + 'a') : c; };
    // Given both ends, std::equal also compares lengths, so "PARAMS" does not match "PARAM".
    return std::equal(tag.begin(), tag.end(), name.begin(), name.end(),
                      [&lower](char a, char b) { return lower(a) == lower(b); });
}

XmlReading readXml(std::string_view utf8, const XmlVisitor& visitor)
{
    // The framework skipped white space before an XML declaration, which XML itself does not allow.
    const auto start = std::min(utf8.find_first_not_of(" \t\n\v\f\r"), utf8.size());
    // For blank text, start is the full size, which gives an empty view where npos would make
    // substr throw. Expat's positions count from this view, so refusalFor needs it and not utf8.
    const auto text = utf8.substr(start);
    if (text.size() > (size_t) std::numeric_limits<int>::max())
        return {XmlRefusal::notWellFormed, "too long"};

    // Given, the encoding overrides whatever the document declares.
    const std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)> parser(
        XML_ParserCreate("UTF-8"), &XML_ParserFree);
    if (parser == nullptr)
        return {XmlRefusal::notWellFormed, "out of memory"};
    Reader reader{parser.get(), visitor};
    // Our own salt for expat's hash tables: the one the Windows build's expat makes for itself loads
    // ADVAPI32.DLL by a bare name, which a planted DLL beside the host could answer.
    unsigned long salt = 0;
    try
    {
        std::random_device device;
        salt = ((unsigned long) device() << 16) ^ (unsigned long) device();
    }
    catch (const std::exception&)
    {
    }
    // Expat takes a salt of 0 as none given and makes its own, so the fallback sets the lowest bit
    // to stay above 0.
    if (salt == 0)
        salt = (unsigned long) reinterpret_cast<std::uintptr_t>(&reader) | 1u;
    XML_SetHashSalt(parser.get(), salt);

    XML_SetUserData(parser.get(), &reader);
    XML_SetElementHandler(parser.get(), elementStarts, elementEnds);
    XML_SetProcessingInstructionHandler(parser.get(), instruction);
    XML_SetStartDoctypeDeclHandler(parser.get(), documentTypeStarts);
    XML_SetEntityDeclHandler(parser.get(), entityDeclared);
    // No external entity or parameter entity is ever read: there is no handler for them, and a document
    // type section stops the reading before any could be declared.
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);

    const auto status = XML_Parse(parser.get(), text.data(), (int) text.size(), XML_TRUE);
    // Stopping the parser makes XML_Parse report an error even when the root closed properly, so
    // both flags are asked before status.
    if (reader.refusal != XmlRefusal::none)
        return {reader.refusal, {}};
    if (reader.rootClosed)
        return {};
    if (status == XML_STATUS_OK)
        return {XmlRefusal::notWellFormed, "no element"};
    const auto error = XML_GetErrorCode(parser.get());
    const auto at = (long) XML_GetCurrentByteIndex(parser.get());
    return {refusalFor(error, text, at),
            juce::String(XML_ErrorString(error)) + " at line " +
                juce::String((juce::int64) XML_GetCurrentLineNumber(parser.get()))};
}
} // namespace vorn::state
