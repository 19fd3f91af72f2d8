/*
 * Runs LV2 plug-ins in this process through lilv. Loading finds a plug-in by its URI, builds the
 * options and features offered to it, then instantiates it until the channels are covered,
 * connecting control and atom ports once. Processing connects the audio ports again for each
 * block, since the caller's buffers may change, runs the instances in turn and copies their
 * outputs back. The plug-ins hold raw pointers into one heap-allocated state object, so it must
 * stay in place, and the buffers they are connected to must not be resized while instances live.
 */
#include "PeerPlugins.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>

namespace
{
// Numbers URIs by their position in the list, counting from 1 because LV2 reserves 0 for a failed
// mapping: the first URI gets 1, the second 2, and the first asked for again still gets 1. Entries
// must not be removed or reordered, or numbers already handed out would change meaning.
struct UridMap
{
    std::vector<std::string> uris;

    static LV2_URID map(LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& self = *static_cast<UridMap*>(handle);
        const auto found = std::find(self.uris.begin(), self.uris.end(), uri);
        if (found != self.uris.end())
            return (LV2_URID) (found - self.uris.begin() + 1);
        self.uris.emplace_back(uri);
        return (LV2_URID) self.uris.size();
    }
};

struct World
{
    LilvWorld* world = lilv_world_new();
    World() { lilv_world_load_all(world); }
    ~World() { lilv_world_free(world); }
};
} // namespace

struct PeerPlugin::Impl
{
    struct Instance
    {
        LilvInstance* instance = nullptr;
        std::vector<int> audioIn, audioOut;
    };

    // Declared first so that it is destroyed last: the destructor's body frees the instances while
    // the world and the buffers they use still exist.
    World lilv;
    UridMap uridMap;
    // Holds the address of its sibling uridMap, so a copied or moved Impl would point into the old
    // object.
    LV2_URID_Map mapFeature{&uridMap, &UridMap::map};
    // The options array points at these values instead of copying them, so they live here and not
    // in load.
    int32_t minBlock = 1, maxBlock = 0;
    float rate = 0.0f;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeatureEntry{LV2_URID__map, &mapFeature};
    LV2_Feature optionsEntry{LV2_OPTIONS__options, nullptr};
    LV2_Feature boundedEntry{LV2_BUF_SIZE__boundedBlockLength, nullptr};
    std::vector<const LV2_Feature*> features;
    std::vector<Instance> instances;
    // Both are indexed by port number and shared by all instances, so two mono instances run with
    // the same control values.
    std::vector<float> controls, outputControls;
    // Buffer 0 is silence for inputs beyond the second channel, 1 and 2 take the first two output
    // channels, and 3 takes any further outputs.
    std::vector<std::vector<float>> scratch;
    std::vector<std::vector<uint8_t>> atoms;

    // Also runs when load gives up part way, which cleans up the instances already activated. LV2
    // wants deactivation before the instance is freed.
    ~Impl()
    {
        for (auto& i : instances)
        {
            lilv_instance_deactivate(i.instance);
            lilv_instance_free(i.instance);
        }
    }
};

PeerPlugin::PeerPlugin(std::unique_ptr<Impl> i) : impl(std::move(i)) {}
// Defined here because destroying the unique_ptr needs the complete Impl, which the header only
// declares.
PeerPlugin::~PeerPlugin() = default;

std::unique_ptr<PeerPlugin> PeerPlugin::load(const std::string& uri, int numChannels, double sampleRate,
                                             int blockSize)
{
    auto impl = std::make_unique<Impl>();
    auto* world = impl->lilv.world;
    auto* uriNode = lilv_new_uri(world, uri.c_str());
    const auto* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uriNode);
    lilv_node_free(uriNode);
    if (plugin == nullptr)
        return {};

    auto& map = impl->mapFeature;
    // Uses the same map that the plug-in is given, so both sides agree on every number.
    const auto urid = [&](const char* u) { return map.map(map.handle, u); };
    impl->maxBlock = blockSize;
    impl->rate = (float) sampleRate;
    // Blocks may be from 1 to blockSize samples long, with blockSize also given as the nominal
    // length. The all-zero entry ends the array.
    impl->options = {{LV2_OPTIONS_INSTANCE, 0, urid(LV2_BUF_SIZE__minBlockLength), sizeof(int32_t),
                      urid(LV2_ATOM__Int), &impl->minBlock},
                     {LV2_OPTIONS_INSTANCE, 0, urid(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t),
                      urid(LV2_ATOM__Int), &impl->maxBlock},
                     {LV2_OPTIONS_INSTANCE, 0, urid(LV2_BUF_SIZE__nominalBlockLength), sizeof(int32_t),
                      urid(LV2_ATOM__Int), &impl->maxBlock},
                     {LV2_OPTIONS_INSTANCE, 0, urid(LV2_PARAMETERS__sampleRate), sizeof(float),
                      urid(LV2_ATOM__Float), &impl->rate},
                     {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    // Taken only once the array is filled, since growing the vector later could move it and leave
    // this pointer dangling.
    impl->optionsEntry.data = impl->options.data();
    impl->features = {&impl->mapFeatureEntry, &impl->optionsEntry, &impl->boundedEntry, nullptr};

    auto* audioClass = lilv_new_uri(world, LILV_URI_AUDIO_PORT);
    auto* controlClass = lilv_new_uri(world, LILV_URI_CONTROL_PORT);
    auto* inputClass = lilv_new_uri(world, LILV_URI_INPUT_PORT);
    auto* atomClass = lilv_new_uri(world, LV2_ATOM__AtomPort);
    const auto numPorts = lilv_plugin_get_num_ports(plugin);
    std::vector<float> defaults(numPorts, 0.0f);
    lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
    impl->controls = defaults;
    impl->outputControls.assign(numPorts, 0.0f);

    // Each instance counts for its audio inputs: for two channels a mono plug-in runs twice and a
    // stereo one once. Counting at least 1 lets the loop end for a plug-in with no audio input.
    for (int covered = 0; covered < numChannels;)
    {
        Impl::Instance instance;
        instance.instance = lilv_plugin_instantiate(plugin, sampleRate, impl->features.data());
        if (instance.instance == nullptr)
            return {};
        // Audio ports are only noted here, in port order, and connected in process. Ports of a
        // kind not handled below are connected to null.
        for (uint32_t p = 0; p < numPorts; ++p)
        {
            const auto* port = lilv_plugin_get_port_by_index(plugin, p);
            const bool input = lilv_port_is_a(plugin, port, inputClass);
            if (lilv_port_is_a(plugin, port, audioClass))
                (input ? instance.audioIn : instance.audioOut).push_back((int) p);
            else if (lilv_port_is_a(plugin, port, controlClass))
                lilv_instance_connect_port(instance.instance, p,
                                           input ? &impl->controls[p] : &impl->outputControls[p]);
            else if (lilv_port_is_a(plugin, port, atomClass))
            {
                // An empty sequence in, room for one out.
                auto& buffer = impl->atoms.emplace_back(8192, 0);
                // Later additions to atoms may move the inner vectors but not their heap storage,
                // so addresses already connected stay valid.
                auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(buffer.data());
                sequence->atom.type = urid(LV2_ATOM__Sequence);
                // The size leaves out the 8-byte atom header: an empty input sequence counts just
                // its body, while an output announces the remaining 8184 bytes as room.
                sequence->atom.size = input ? sizeof(LV2_Atom_Sequence_Body) : 8192 - sizeof(LV2_Atom);
                lilv_instance_connect_port(instance.instance, p, buffer.data());
            }
            else
                lilv_instance_connect_port(instance.instance, p, nullptr);
        }
        lilv_instance_activate(instance.instance);
        covered += std::max<int>(1, (int) instance.audioIn.size());
        impl->instances.push_back(std::move(instance));
    }
    // Sized to blockSize, so process must not be given more samples than that.
    impl->scratch.assign(4, std::vector<float>((size_t) blockSize, 0.0f));
    for (auto* node : {audioClass, controlClass, inputClass, atomClass})
        lilv_node_free(node);
    return std::unique_ptr<PeerPlugin>(new PeerPlugin(std::move(impl)));
}

void PeerPlugin::process(float* const* channels, int numSamples)
{
    // Outputs go to buffers of their own (some plug-ins cannot run in place) and are copied back.
    auto& spareIn = impl->scratch[0];
    // Cleared for each block, so spare inputs start from silence.
    std::fill(spareIn.begin(), spareIn.end(), 0.0f);
    size_t channel = 0;
    for (auto& i : impl->instances)
    {
        // channel is the first channel this instance covers: the second mono instance has channel
        // 1, so it reads channels[1] and writes scratch[2].
        for (size_t k = 0; k < i.audioIn.size(); ++k)
            lilv_instance_connect_port(i.instance, (uint32_t) i.audioIn[k],
                                       channel + k < 2 ? channels[channel + k] : spareIn.data());
        for (size_t k = 0; k < i.audioOut.size(); ++k)
            lilv_instance_connect_port(i.instance, (uint32_t) i.audioOut[k],
                                       impl->scratch[std::min<size_t>(channel + k, 2) + 1].data());
        lilv_instance_run(i.instance, (uint32_t) numSamples);
        channel += std::max<size_t>(1, i.audioIn.size());
    }
    // Copied only after all instances have run, so none of them reads another's output as its
    // input.
    for (size_t ch = 0; ch < std::min<size_t>(channel, 2); ++ch)
        std::copy_n(impl->scratch[ch + 1].data(), numSamples, channels[ch]);
}
