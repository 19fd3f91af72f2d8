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

#include "platform/Platform.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace
{
// The caller picks the stream: requested help goes to standard output, and the reminder after an
// empty command line goes to standard error.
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
           "                 [--levels IN,OUT] [--heat H] [--scale S] [--missing-images]\n"
           "                 the editor as a picture (S: screen pixels per unit, 2 for a 2x screen)\n"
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
        // char may be signed: without the cast byte 0xE9 would become a negative int and print as
        // ffffffe9 instead of e9. The padding keeps two digits for small values, so a newline
        // shows as \x0a.
        const auto byte = static_cast<unsigned char>(*c);
        if (byte >= 0x20 && byte < 0x7f)
            shown += *c;
        else
            shown += "\\x" + juce::String::toHexString((int) byte).paddedLeft('0', 2).toStdString();
    }
    return shown;
}

// As coreutils do: output cut short by a full disk or a closed pipe is an error, not a success.
int finishStandardOutput(int status)
{
    // Output passes through two buffers, the C++ stream's and then stdio's, so they are flushed in
    // that order and each is checked.
    std::cout.flush();
    const auto failed = !std::cout || std::ferror(stdout) != 0 || std::fflush(stdout) != 0;
    // Saved at once, because fclose may overwrite errno.
    const auto error = errno;
    // Closing can report an error that the flush did not. Nothing may be written to standard
    // output after this.
    const auto closeFailed = std::fclose(stdout) != 0;
    // A command that has already failed keeps its own status, and no second message is added.
    if (status == 0 && (failed || closeFailed))
    {
        vorn::eq::printErrorLine("write error on the standard output: " +
                                 vorn::platform::describeError(failed ? error : errno));
        return 1;
    }
    return status;
}

// Maps the parsed command name to its function and passes the exit status back. Errors travel as
// exceptions to main.
int run(const vorn::eq::Invocation& invocation)
{
    const auto& command = invocation.command;
    if (command == "help")
    {
        printUsage(std::cout);
        return 0;
    }
    if (command == "version")
        return vorn::eq::runVersion();
    if (command == "render")
        return vorn::eq::runRender(invocation);
    if (command == "response")
        return vorn::eq::runResponse(invocation);
    if (command == "harmonics")
        return vorn::eq::runHarmonics(invocation);
    if (command == "snapshot")
        return vorn::eq::runSnapshot(invocation);
    if (command == "params")
        return vorn::eq::runParams();
    if (command == "presets")
        return vorn::eq::runPresets();
    if (command == "assets")
        return vorn::eq::runAssetsCommand(invocation);
    if (command == "layout")
        return vorn::eq::runLayout(invocation);
    // jassert does nothing in a release build, so a name that matches no branch above runs the
    // demo. A new command needs its own branch before this line.
    jassert(command == "demo");
    return vorn::eq::runDemo(invocation);
}
} // namespace

int main(int argc, char* argv[])
{
    // Declared first so that JUCE stays initialised until every processor, image and string of the
    // command is gone.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
    {
        // Paths are held as text, which cannot carry such a byte: it would name another file.
        const auto text = vorn::eq::argumentText(argv[i], std::strlen(argv[i]));
        // The first argument that can't be held as text ends the program before any command runs,
        // so no file has been touched by then.
        if (!text)
        {
            vorn::eq::printErrorLine("'" + juce::String(shownBytes(argv[i])) +
                                     "' is not UTF-8 text; vorn-eq takes names and values in UTF-8 only "
                                     "(rename the file)");
            return 1;
        }
        args.add(*text);
    }

    // A bare call counts as a mistake: usage goes to standard error with status 1, whereas a
    // request for help ends with status 0.
    if (args.isEmpty())
    {
        printUsage(std::cerr);
        return 1;
    }
    try
    {
        // The order matters: parsing, then the command, then the check that closes standard
        // output. If either of the first two throws, standard output is still open for the
        // handlers below.
        return finishStandardOutput(run(vorn::eq::parseInvocation(args)));
    }
    catch (const vorn::eq::HelpRequested&)
    {
        // Help that arrives as an exception gets the same write check as a command's output, so
        // help sent to a full disk also ends with status 1.
        printUsage(std::cout);
        return finishStandardOutput(0);
    }
    catch (const vorn::eq::UsageError& error)
    {
        vorn::eq::printErrorLine(error.message);
        return 1;
    }
}
