/*
 * Reads and writes one optional scale as an attribute of a small XML file. Reading starts from
 * empty settings and fills the scale in only once the tag, attribute and range have passed.
 */
#include "editor/EditorSettings.h"

#include "platform/SafeFileWrite.h"

namespace vorn::editor
{
namespace
{
const juce::Identifier settingsTag{"VORN_EDITOR_SETTINGS"}, scaleAttribute{"scale"};
} // namespace

juce::File editorSettingsFileBeside(const juce::File& userPresetsFile)
{
    return userPresetsFile.getSiblingFile("Editor Settings.xml");
}

EditorSettings readEditorSettings(const juce::File& file)
{
    EditorSettings settings;
    const auto xml = juce::parseXMLIfTagMatches(file, settingsTag.toString());
    if (xml == nullptr || !xml->hasAttribute(scaleAttribute.toString()))
        return settings;
    const auto scale = (float) xml->getDoubleAttribute(scaleAttribute.toString());
    // This checks the range, not membership: 1.1 is accepted though it is not a listed choice. NaN
    // fails both comparisons.
    if (scale >= chosenScales[0] && scale <= chosenScales[std::size(chosenScales) - 1])
        settings.scale = scale;
    return settings;
}

juce::Result writeEditorSettings(const juce::File& file, const EditorSettings& settings)
{
    juce::XmlElement xml(settingsTag);
    // With no choice the attribute is left out, which reads back as no choice.
    if (settings.scale)
        xml.setAttribute(scaleAttribute, (double) *settings.scale);
    if (!file.getParentDirectory().createDirectory())
        return juce::Result::fail("cannot make the folder " + file.getParentDirectory().getFullPathName());
    return vorn::platform::writeFileSafely(file, xml.toString());
}
} // namespace vorn::editor
