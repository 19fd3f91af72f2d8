#pragma once

// Other LV2 plug-ins run in this process through lilv, so their cost can be measured beside ours in the
// same run: same rate, block size and interleaving. Each plays at its own default settings.

#include <memory>
#include <string>
#include <vector>

class PeerPlugin
{
public:
    // Instances of one plug-in side by side until they cover numChannels (a mono plug-in runs twice
    // for stereo). Empty when the plug-in is not installed or does not instantiate.
    static std::unique_ptr<PeerPlugin> load(const std::string& uri, int numChannels, double sampleRate,
                                            int blockSize);
    ~PeerPlugin();

    // One block in place on every channel.
    void process(float* const* channels, int numSamples);

    struct Impl;

private:
    explicit PeerPlugin(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl;
};
