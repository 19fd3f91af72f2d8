/*
 * Records edits as the difference between two snapshots. The outermost open() takes the values and
 * context, and the matching close() compares them with the current ones and hands a Step to the
 * undo manager. Undo and redo come back through Step to apply(), which sets replaying so that the
 * gestures it sends are not recorded as new steps. Calls to open() and close() must be paired.
 */
#include "session/EditHistory.h"

class EditHistory::Step : public juce::UndoableAction
{
public:
    Step(EditHistory& h, std::vector<Change> changedValues, juce::ValueTree contextWas,
         juce::ValueTree contextIs)
        : history(h), changes(std::move(changedValues)), contextBefore(std::move(contextWas)),
          contextAfter(std::move(contextIs))
    {
    }

    // Recorded after the change was made, so performing it the first time changes nothing.
    bool perform() override
    {
        if (!std::exchange(firstPerform, false))
            history.apply(changes, false, contextAfter);
        return true;
    }

    bool undo() override
    {
        history.apply(changes, true, contextBefore);
        return true;
    }

    int getSizeInUnits() override { return 1; }

private:
    EditHistory& history;
    std::vector<Change> changes;
    juce::ValueTree contextBefore, contextAfter;
    bool firstPerform = true;
};

EditHistory::EditHistory(juce::AudioProcessor& processor, CaptureContext capture, RestoreContext restore)
    : parameters(processor.getParameters()), captureContext(std::move(capture)),
      restoreContext(std::move(restore)), gestureOpen((size_t) processor.getParameters().size(), false)
{
    for (auto* parameter : parameters)
        parameter->addListener(this);
}

EditHistory::~EditHistory()
{
    // A clear still queued from another thread must not arrive once this object is gone.
    cancelPendingUpdate();
    for (auto* parameter : parameters)
        parameter->removeListener(this);
}

bool EditHistory::undo()
{
    // Forgets the last parameter, so that the next gesture on it starts a step of its own instead
    // of merging into the one just undone.
    lastStepParameter = -1;
    return undoManager.undo();
}

bool EditHistory::redo()
{
    lastStepParameter = -1;
    return undoManager.redo();
}

void EditHistory::clear()
{
    lastStepParameter = -1;
    undoManager.clearUndoHistory();
}

void EditHistory::clearFromAnyThread()
{
    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr || messageManager->isThisTheMessageThread())
        clear();
    else
        triggerAsyncUpdate();
}

void EditHistory::parameterGestureChanged(int parameterIndex, bool gestureIsStarting)
{
    // The index is checked against the parameter count taken at construction, which fixed the size
    // of gestureOpen.
    if (replaying || !juce::MessageManager::existsAndIsCurrentThread() || parameterIndex < 0 ||
        parameterIndex >= (int) gestureOpen.size())
        return;
    // A gesture that never ended (its control went away mid-drag) is not counted twice.
    if (gestureOpen[(size_t) parameterIndex] == gestureIsStarting)
        return;
    gestureOpen[(size_t) parameterIndex] = gestureIsStarting;
    if (gestureIsStarting)
        open();
    else
        close();
}

std::vector<float> EditHistory::currentValues() const
{
    std::vector<float> values;
    values.reserve((size_t) parameters.size());
    for (auto* parameter : parameters)
        values.push_back(parameter->getValue());
    return values;
}

void EditHistory::open(bool joinLastStep)
{
    // Steps opened inside another one only raise the count: the first snapshot stands, and their
    // joinLastStep is ignored.
    if (openCount++ > 0)
        return;
    joining = joinLastStep;
    valuesBefore = currentValues();
    contextBefore = captureContext != nullptr ? captureContext() : juce::ValueTree();
}

void EditHistory::close()
{
    // Only the close that brings the count to zero records; one without an open is ignored.
    if (openCount == 0 || --openCount > 0)
        return;

    const auto valuesAfter = currentValues();
    auto contextAfter = captureContext != nullptr ? captureContext() : juce::ValueTree();
    // Only what this step changed, so that undoing it leaves the other parameters as automation left them.
    std::vector<Change> changes;
    // Only start and end are compared, so a drag that returns to exactly where it began adds no
    // change.
    for (size_t i = 0; i < valuesAfter.size() && i < valuesBefore.size(); ++i)
        if (valuesAfter[i] != valuesBefore[i])
            changes.push_back({(int) i, valuesBefore[i], valuesAfter[i]});
    const auto contextChanged = !contextAfter.isEquivalentTo(contextBefore);
    if (changes.empty() && !contextChanged)
    {
        joining = false;
        return;
    }

    const auto now = juce::Time::getMillisecondCounter();
    // Stays -1 when several parameters or the context changed, which keeps such a step from
    // merging with its neighbours by time.
    const auto single = changes.size() == 1 && !contextChanged ? changes.front().parameter : -1;
    // Without a new transaction the step is added to the newest one and undone with it. Two wheel
    // turns on parameter 3 that end 300 ms apart become one step; at 400 ms the second starts its
    // own. Each step renews the time, so a long run of quick turns stays one step. The unsigned
    // subtraction remains right when the millisecond counter wraps. The exchange comes first, so
    // joining is reset whichever way the test goes.
    if (!std::exchange(joining, false) &&
        (single < 0 || single != lastStepParameter || now - lastStepTime >= mergeWithinMilliseconds))
        undoManager.beginNewTransaction();
    lastStepParameter = single;
    lastStepTime = now;
    // A step that left the context as it was keeps no copy of it.
    if (!contextChanged)
        contextBefore = contextAfter = juce::ValueTree();
    // The undo manager takes ownership of the Step and performs it at once, which the step's first
    // perform() lets pass without effect.
    undoManager.perform(
        new Step(*this, std::move(changes), std::move(contextBefore), std::move(contextAfter)));
}

void EditHistory::apply(const std::vector<Change>& changes, bool back, const juce::ValueTree& context)
{
    const juce::ScopedValueSetter<bool> replayingNow(replaying, true);
    for (const auto& change : changes)
    {
        auto* parameter = parameters[change.parameter];
        const auto value = back ? change.before : change.after;
        // A parameter already at the target gets no gesture, so the host is told only of real
        // changes.
        if (parameter == nullptr || parameter->getValue() == value)
            continue;
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost(value);
        parameter->endChangeGesture();
    }
    // The context follows the values; an invalid one means that the step did not change it, so the
    // current context stays.
    if (restoreContext != nullptr && context.isValid())
        restoreContext(context);
}
