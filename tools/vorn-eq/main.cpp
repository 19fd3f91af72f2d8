// vorn-eq: the equaliser as a command-line tool, for offline and batch use.

#include "Assets.h"
#include "Harmonics.h"
#include "LayoutCommand.h"
#include "Options.h"
#include "Presets.h"
#include "Render.h"
#include "Response.h"
#include "SnapshotCommand.h"
#include "Version.h"

#include <cstring>
#include <iostream>

namespace
{
void printUsage(std::ostream& out)
{
    out << "vorn-eq: Vorn Passive Tube EQ on the command line\n\n"
           "  vorn-eq render IN OUT [--set id=value]... [--preset NAME|INDEX] [--user-preset NAME]\n"
           "                 [--oversampling OFF|2x|4x|8x|16x] [--block N]\n"
           "                 IN: WAV (any PCM width, float, RF64, W64), AIFF/AIFC or FLAC, mono or stereo;\n"
           "                 OUT: .wav (32-bit float), .aif/.aiff (32-bit) or .flac (24-bit)\n"
           "  vorn-eq response --out FILE.csv|FILE.png [--set id=value]... [--preset NAME|INDEX]\n"
           "                 [--rate R] [--oversampling C]\n"
           "  vorn-eq harmonics --out FILE.csv|FILE.png [--set id=value]... [--preset NAME|INDEX]\n"
           "                 [--rate R] [--oversampling C] [--tone HZ]\n"
           "                 levels of the 2nd to 5th harmonics of a tone (1000 Hz) against input level\n"
           "  vorn-eq params     list the parameters\n"
           "  vorn-eq presets    list the factory and user presets\n"
           "  vorn-eq assets OUT.png   a contact sheet of the editor's pictures\n"
           "  vorn-eq snapshot OUT.png [--size WxH] [--set id=value]... [--preset NAME|INDEX]\n"
           "                 [--levels IN,OUT] [--heat H] [--missing-images]   the editor as a picture\n"
           "  vorn-eq layout [--size WxH]   where each control of the editor sits, in design units and\n"
           "                 in pixels of a window of that size (default 1152x600)\n"
           "  vorn-eq demo DIR   render a generated demo signal through a few settings\n"
           "  vorn-eq --version | -V   print the version\n\n"
           "Sample rates (render's input, response's --rate): 8000 to 384000 Hz.\n"
           "Numbers: decimal, with an optional sign, fraction and exponent (48000, -0.5, 1e5).\n"
           "Oversampling: OFF, 2x, 4x, 8x or 16x (letter case ignored), or the factor 2, 4, 8 or 16.\n";
}

// The argument with each byte that is not printable ASCII shown as \xNN.
std::string shownBytes(const char* text)
{
    std::string shown;
    for (const auto* c = text; *c != 0; ++c)
    {
        const auto byte = static_cast<unsigned char>(*c);
        if (byte >= 0x20 && byte < 0x7f)
            shown += *c;
        else
            shown += "\\x" + juce::String::toHexString((int) byte).paddedLeft('0', 2).toStdString();
    }
    return shown;
}
} // namespace

int main(int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
    {
        // Paths are held as text, which cannot carry such a byte: it would name another file.
        if (!juce::CharPointer_UTF8::isValidString(argv[i], (int) std::strlen(argv[i])))
        {
            std::cerr << "vorn-eq: '" << shownBytes(argv[i])
                      << "' is not UTF-8 text; vorn-eq takes names and values in UTF-8 only (rename the file)"
                      << std::endl;
            return 1;
        }
        args.add(juce::String::fromUTF8(argv[i]));
    }

    if (args.isEmpty())
    {
        printUsage(std::cerr);
        return 1;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help")
    {
        printUsage(std::cout);
        return 0;
    }

    if (args[0] == "--version" || args[0] == "-V")
        return vorn::eq::runVersion();

    const auto command = args[0];
    args.remove(0);
    try
    {
        if (command == "render")
            return vorn::eq::runRender(args);
        if (command == "response")
            return vorn::eq::runResponse(args);
        if (command == "params")
        {
            if (!vorn::eq::CommandLine(args, {}).positional.isEmpty())
                throw vorn::eq::UsageError{"usage: vorn-eq params"};
            return vorn::eq::runParams();
        }
        if (command == "presets")
            return vorn::eq::runPresets(vorn::eq::CommandLine(args, {}).positional);
        if (command == "assets")
            return vorn::eq::runAssetsCommand(args);
        if (command == "snapshot")
            return vorn::eq::runSnapshot(args);
        if (command == "harmonics")
            return vorn::eq::runHarmonics(args);
        if (command == "layout")
            return vorn::eq::runLayout(args);
        if (command == "demo")
            return vorn::eq::runDemo(args);
        throw vorn::eq::UsageError{"unknown command '" + command + "' (try vorn-eq --help)"};
    }
    catch (const vorn::eq::HelpRequested&)
    {
        printUsage(std::cout);
        return 0;
    }
    catch (const vorn::eq::UsageError& error)
    {
        std::cerr << "vorn-eq: " << error.message << std::endl;
        return 1;
    }
}
