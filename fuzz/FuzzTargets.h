#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Each target feeds one input to the real code and returns what went wrong, empty when nothing did.
// The libFuzzer build stops at the first fault; the test suite replays the committed corpora through the
// same functions, built with the normal compiler.
namespace vorn::fuzz
{
// The bytes as a host's state chunk: restored into a fresh processor, saved, and the saved chunk restored
// and saved again.
std::string checkStateChunk(const std::uint8_t* data, std::size_t size);
// The bytes as the user preset file: read by the real store, then a preset saved on top of it.
std::string checkPresetFile(const std::uint8_t* data, std::size_t size);
// The bytes as an input audio file for vorn-eq: decoded to the end, and its header measured on its own.
std::string checkAudioInput(const std::uint8_t* data, std::size_t size);
// The first byte picks a parameter, the rest is text typed into its value field in the editor.
std::string checkTypedValue(const std::uint8_t* data, std::size_t size);
// NUL-separated arguments as vorn-eq's command line, parsed and checked without running the command.
std::string checkOptions(const std::uint8_t* data, std::size_t size);
// The bytes as settings and audio for the signal chain, run on every build of it the processor has (portable,
// AVX2, AVX-512): their outputs must agree to the bit.
std::string checkDspPaths(const std::uint8_t* data, std::size_t size);
} // namespace vorn::fuzz
