/*
 * Pushes parameter values out to the host and other listeners, either all the stored values of the
 * tree or a single new one wrapped in a gesture.
 */
#include "plugin/ParameterAnnouncement.h"

void announceStoredParameterValues(juce::AudioProcessorValueTreeState& tree)
{
    for (auto* parameter : tree.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        const auto* stored =
            ranged != nullptr ? tree.getRawParameterValue(ranged->getParameterID()) : nullptr;
        if (stored == nullptr)
            continue;
        const auto exact = ranged->convertTo0to1(stored->load());
        // setValueNotifyingHost informs the listeners itself, so either branch sends the value;
        // the second only skips the write.
        if (ranged->getValue() != exact)
            ranged->setValueNotifyingHost(exact);
        else
            ranged->sendValueChangedMessageToListeners(exact);
    }
}

void setParameterAsGesture(juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value)
{
    if (auto* parameter = tree.getParameter(id))
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
        parameter->endChangeGesture();
    }
}
