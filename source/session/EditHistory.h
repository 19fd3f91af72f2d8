#pragma once

#include <functional>
#include <juce_audio_processors/juce_audio_processors.h>
#include <vector>

// Undo and redo of what the user changes through the editor. Each gesture (a knob drag, a click, a typed
// value) is one step, and so is everything done while a ScopedStep exists (a preset recall, an A/B switch).
// Hosts automate without gestures, so automation is never recorded. A step also takes back the context
// that the caller captures beside the values (which preset and which A/B setting are in use).
// Message thread only: gestures begun on other threads are ignored.
class EditHistory : private juce::AudioProcessorParameter::Listener, private juce::AsyncUpdater
{
public:
    using CaptureContext = std::function<juce::ValueTree()>;
    using RestoreContext = std::function<void(const juce::ValueTree&)>;

    EditHistory(juce::AudioProcessor& processor, CaptureContext capture, RestoreContext restore);
    ~EditHistory() override;

    bool canUndo() const { return undoManager.canUndo(); }
    bool canRedo() const { return undoManager.canRedo(); }
    bool undo();
    bool redo();
    // After the whole state was replaced, the old steps no longer apply.
    void clear();
    // The same from any thread: a host restoring state on its own thread clears it on the message thread.
    void clearFromAnyThread();

    // Everything changed while one exists is one step.
    class ScopedStep
    {
    public:
        explicit ScopedStep(EditHistory& h) : history(h) { history.open(); }
        ~ScopedStep() { history.close(); }

    private:
        EditHistory& history;
        JUCE_DECLARE_NON_COPYABLE(ScopedStep)
    };

    // The same, joined to the last step (or a step of its own where there is none to join, or an undo or
    // redo came last): saving the settings as a user preset names the settings that step made, so an undo
    // and a redo across the save show the name they were saved under, not the one before.
    class ScopedAmendment
    {
    public:
        explicit ScopedAmendment(EditHistory& h) : history(h) { history.open(true); }
        ~ScopedAmendment() { history.close(); }

    private:
        EditHistory& history;
        JUCE_DECLARE_NON_COPYABLE(ScopedAmendment)
    };

    // Steps on the same parameter closer together than this are one: a turn of the wheel, a held key.
    static constexpr juce::uint32 mergeWithinMilliseconds = 400;

private:
    class Step;
    struct Change
    {
        int parameter;
        float before, after; // normalised
    };

    void handleAsyncUpdate() override { clear(); }
    void parameterValueChanged(int, float) override {}
    void parameterGestureChanged(int parameterIndex, bool gestureIsStarting) override;
    void open(bool joinLastStep = false);
    void close();
    std::vector<float> currentValues() const;
    // Sets the changed parameters to their values before (back) or after as host gestures, then the
    // context; not recorded.
    void apply(const std::vector<Change>& changes, bool back, const juce::ValueTree& context);

    const juce::Array<juce::AudioProcessorParameter*>& parameters;
    CaptureContext captureContext;
    RestoreContext restoreContext;
    // Each step counts one unit: a long session keeps its last thousand steps, not every one.
    static constexpr int maxSteps = 1000;
    juce::UndoManager undoManager{maxSteps};

    std::vector<bool> gestureOpen;
    int openCount = 0;    // gestures and scoped steps under way
    bool joining = false; // the open step joins the last one
    std::vector<float> valuesBefore;
    juce::ValueTree contextBefore;
    bool replaying = false;
    // The last step recorded, while it is the newest one: what a following step may merge into.
    int lastStepParameter = -1;
    juce::uint32 lastStepTime = 0;

    JUCE_DECLARE_NON_COPYABLE(EditHistory)
};
