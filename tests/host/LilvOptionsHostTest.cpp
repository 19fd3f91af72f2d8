// The built LV2 bundle in a plain liblilv host that hands over the block-length options in each form
// hosts use: 4-byte atom:Int (jalv, Ardour), 8-byte atom:Int (Audacity 3.2) and 8-byte atom:Long.
// Every form must instantiate and play exactly what the 4-byte one plays.

#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
// Plays the same seeded noise through a fresh instance of the plug-in for each option form and
// compares the raw output bytes. render() builds one whole host session: a world holding the
// bundle, a URID map, the options and features, the port buffers, then 24 blocks of 1024 frames.
// The parameterised test calls it twice, first for the four-byte reference and then for the form
// under test. The two runs share no state, so a difference in output comes from the options or
// from the plug-in itself.
constexpr double sampleRate = 48000.0;
constexpr uint32_t blockLength = 1024;
constexpr int blocks = 24;

enum class OptionForm
{
    fourByteInt,
    eightByteInt,
    eightByteLong
};

struct FormRow
{
    const char* name;
    OptionForm form;
};

// The feature hands the plug-in a pointer to this object, so a copied or moved map would still
// call back into the original. Keep it in place for as long as the instance lives.
class UridMap
{
public:
    LV2_URID map(const char* uri)
    {
        // The size is read before the insertion, so the first URI gets 1 and the next new one 2; a
        // repeated URI keeps its first id. Zero is never handed out, as LV2 reserves it for "no
        // URID".
        const auto [it, added] = ids.try_emplace(uri, (LV2_URID) ids.size() + 1);
        return it->second;
    }

    LV2_URID_Map feature{this, [](LV2_URID_Map_Handle self, const char* uri)
                         { return static_cast<UridMap*>(self)->map(uri); }};

private:
    std::map<std::string, LV2_URID> ids;
};

// A world that knows the built bundle only, so nothing installed can shadow it.
struct World
{
    LilvWorld* world = lilv_world_new();
    ~World() { lilv_world_free(world); }

    // The plug-in belongs to the world, so the result is valid only while this World lives. Null
    // means the bundle does not offer the URI.
    const LilvPlugin* loadPlugin()
    {
        // Lilv takes a bundle as a directory URI, which has to end in a slash.
        const auto bundlePath = std::string(VORN_LV2_BUNDLE) + "/";
        LilvNode* bundle = lilv_new_file_uri(world, nullptr, bundlePath.c_str());
        lilv_world_load_bundle(world, bundle);
        lilv_node_free(bundle);
        LilvNode* uri = lilv_new_uri(world, VORN_LV2_URI);
        const auto* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
        lilv_node_free(uri);
        return plugin;
    }
};

struct Rendered
{
    // Stays false both when the plug-in is not found and when instantiation fails, so callers
    // check it before looking at the output.
    bool instantiated = false;
    std::vector<float> output; // both channels, block after block
    float latency = -1.0f;
};

Rendered render(OptionForm form)
{
    World world;
    const auto* plugin = world.loadPlugin();
    if (plugin == nullptr)
    {
        // ASSERT macros need a void function, so the failure is recorded here and the caller's
        // check of instantiated ends the test.
        ADD_FAILURE() << "no " << VORN_LV2_URI << " in " << VORN_LV2_BUNDLE;
        return {};
    }

    UridMap urids;
    const auto atomInt = urids.map(LV2_ATOM__Int), atomLong = urids.map(LV2_ATOM__Long);
    const int32_t narrow = (int32_t) blockLength;
    const int64_t wide = (int64_t) blockLength;
    // Each option points at narrow or wide rather than holding the number, so both must outlive
    // the instantiation. The eight-byte Int form pairs a size of 8 with the type whose usual size
    // is 4.
    const auto option = [&](const char* key) -> LV2_Options_Option
    {
        const auto id = urids.map(key);
        switch (form)
        {
        case OptionForm::fourByteInt:
            return {LV2_OPTIONS_INSTANCE, 0, id, sizeof(narrow), atomInt, &narrow};
        case OptionForm::eightByteInt:
            return {LV2_OPTIONS_INSTANCE, 0, id, sizeof(wide), atomInt, &wide};
        case OptionForm::eightByteLong:
            return {LV2_OPTIONS_INSTANCE, 0, id, sizeof(wide), atomLong, &wide};
        }
        return {};
    };
    // All three lengths are 1024, which is also what each run call passes. The entry with a zero
    // key ends the array.
    const LV2_Options_Option options[]{option(LV2_BUF_SIZE__minBlockLength),
                                       option(LV2_BUF_SIZE__maxBlockLength),
                                       option(LV2_BUF_SIZE__nominalBlockLength),
                                       {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    const LV2_Feature mapFeature{LV2_URID__map, &urids.feature};
    const LV2_Feature optionsFeature{LV2_OPTIONS__options, const_cast<LV2_Options_Option*>(options)};
    const LV2_Feature boundedFeature{LV2_BUF_SIZE__boundedBlockLength, nullptr};
    const LV2_Feature* features[]{&mapFeature, &optionsFeature, &boundedFeature, nullptr};

    Rendered result;
    LilvInstance* instance = lilv_plugin_instantiate(plugin, sampleRate, features);
    result.instantiated = instance != nullptr;
    if (instance == nullptr)
        return result;

    std::vector<float> in[2], out[2];
    for (auto* channels : {in, out})
        for (int ch = 0; ch < 2; ++ch)
            channels[ch].assign(blockLength, 0.0f);
    // An empty sequence in; room for the plug-in's messages out.
    LV2_Atom_Sequence eventsIn{{sizeof(LV2_Atom_Sequence_Body), urids.map(LV2_ATOM__Sequence)}, {0, 0}};
    // Elements of uint64_t give the buffer the 8-byte alignment atoms need; 8192 bytes make 1024
    // elements.
    std::vector<uint64_t> eventsOut(8192 / sizeof(uint64_t));
    float latency = -1.0f, freeWheeling = 0.0f, enabled = 1.0f;

    // The plug-in keeps these addresses, so the vectors must not be resized after this point.
    std::map<std::string, void*> connections{{"audio_in_1", in[0].data()},
                                             {"audio_in_2", in[1].data()},
                                             {"audio_out_1", out[0].data()},
                                             {"audio_out_2", out[1].data()},
                                             {"in", &eventsIn},
                                             {"out", eventsOut.data()},
                                             {"latency", &latency},
                                             {"freeWheeling", &freeWheeling},
                                             {"enabled", &enabled}};
    for (uint32_t p = 0; p < lilv_plugin_get_num_ports(plugin); ++p)
    {
        const auto* symbol =
            lilv_node_as_string(lilv_port_get_symbol(plugin, lilv_plugin_get_port_by_index(plugin, p)));
        const auto found = connections.find(symbol);
        EXPECT_NE(found, connections.end()) << "a port this host does not know: " << symbol;
        lilv_instance_connect_port(instance, p, found != connections.end() ? found->second : nullptr);
    }

    // A fixed seed in a generator made anew for each call gives all forms identical input.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.25f, 0.25f);
    lilv_instance_activate(instance);
    for (int block = 0; block < blocks; ++block)
    {
        for (auto& channel : in)
            for (auto& sample : channel)
                sample = noise(random);
        auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(eventsOut.data());
        // Before a run, the size tells the plug-in how much room it has: 8192 bytes less the
        // 8-byte header is 8184. The plug-in overwrites this header with what it wrote, so it is
        // set again for each block.
        sequence->atom = {(uint32_t) (eventsOut.size() * sizeof(uint64_t) - sizeof(LV2_Atom)),
                          urids.map(LV2_ATOM__Chunk)};
        lilv_instance_run(instance, blockLength);
        for (const auto& channel : out)
            result.output.insert(result.output.end(), channel.begin(), channel.end());
    }
    // The instance goes before the world, whose destructor runs on return.
    lilv_instance_deactivate(instance);
    lilv_instance_free(instance);
    result.latency = latency;
    return result;
}

class BlockLengthOptions : public testing::TestWithParam<FormRow>
{
};

TEST_P(BlockLengthOptions, InstantiateAndPlayAsTheFourByteForm)
{
    const auto reference = render(OptionForm::fourByteInt);
    ASSERT_TRUE(reference.instantiated) << "the plug-in refuses 4-byte atom:Int block lengths";
    double energy = 0.0;
    for (const auto sample : reference.output)
    {
        ASSERT_TRUE(std::isfinite(sample));
        energy += (double) sample * sample;
    }
    // Input noise within 0.25 has a mean square of about 0.0208, or some 1024 over the 49152
    // samples, so 100 is roughly a tenth of the input's energy.
    EXPECT_GT(energy, 100.0) << "the plug-in plays silence";

    const auto rendered = render(GetParam().form);
    ASSERT_TRUE(rendered.instantiated) << "the plug-in refuses the block lengths in this form";
    EXPECT_EQ(rendered.latency, reference.latency);
    ASSERT_EQ(rendered.output.size(), reference.output.size());
    // A byte comparison also tells 0.0 from -0.0, and it carries the reference's finite check over
    // to this output.
    EXPECT_EQ(
        std::memcmp(rendered.output.data(), reference.output.data(), rendered.output.size() * sizeof(float)),
        0);
}

INSTANTIATE_TEST_SUITE_P(Lilv, BlockLengthOptions,
                         testing::Values(FormRow{"EightByteIntAsAudacitySendsThem", OptionForm::eightByteInt},
                                         FormRow{"EightByteLong", OptionForm::eightByteLong}),
                         [](const auto& row) { return std::string(row.param.name); });
} // namespace
