// JUCE's PNG and JPEG formats on the Windows build, where stb_image stands behind <png.h> and <jpeglib.h>
// (source/platform/windows/): what JUCE writes reads back as it was, and a damaged file gives no picture
// instead of a crash. (The editor's own pictures are compared with the Linux build's, pixel for pixel, in
// Windows.Vst3MatchesTheLinuxBuild.)

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

namespace
{
juce::Image pattern(juce::Image::PixelFormat format)
{
    juce::Image image(format, 37, 23, true);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            image.setPixelAt(
                x, y,
                juce::Colour((juce::uint8)(x * 7), (juce::uint8)(y * 11), (juce::uint8)(x * y),
                             format == juce::Image::ARGB ? (juce::uint8)(255 - x * 3) : (juce::uint8) 255));
    return image;
}

juce::MemoryBlock encode(juce::ImageFileFormat& format, const juce::Image& image)
{
    juce::MemoryOutputStream out;
    EXPECT_TRUE(format.writeImageToStream(image, out));
    return out.getMemoryBlock();
}

juce::Image decode(const juce::MemoryBlock& bytes)
{
    return juce::ImageFileFormat::loadFrom(bytes.getData(), bytes.getSize());
}

// The largest difference of one channel over the picture (colours unpremultiplied).
int largestDifference(const juce::Image& a, const juce::Image& b)
{
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt(x, y), q = b.getPixelAt(x, y);
            largest =
                std::max({largest, std::abs(p.getRed() - q.getRed()), std::abs(p.getGreen() - q.getGreen()),
                          std::abs(p.getBlue() - q.getBlue()), std::abs(p.getAlpha() - q.getAlpha())});
        }
    return largest;
}

TEST(WindowsImageCodecs, PngRoundTripsOpaqueExactlyAndTransparentWithinPremultiplying)
{
    juce::PNGImageFormat png;
    const auto opaque = pattern(juce::Image::RGB);
    const auto opaqueBack = decode(encode(png, opaque));
    ASSERT_TRUE(opaqueBack.isValid());
    EXPECT_EQ(opaqueBack.getBounds(), opaque.getBounds());
    EXPECT_EQ(largestDifference(opaque, opaqueBack), 0);

    const auto transparent = pattern(juce::Image::ARGB);
    const auto transparentBack = decode(encode(png, transparent));
    ASSERT_TRUE(transparentBack.isValid());
    EXPECT_TRUE(transparentBack.hasAlphaChannel());
    // JUCE keeps colours premultiplied, so a round trip may move a channel by a step where alpha is low.
    EXPECT_LE(largestDifference(transparent, transparentBack), 2);
}

TEST(WindowsImageCodecs, JpegRoundTripsWithinItsLoss)
{
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality(0.95f);
    const auto image = pattern(juce::Image::RGB);
    const auto bytes = encode(jpeg, image);
    ASSERT_GT(bytes.getSize(), 100u);
    EXPECT_TRUE(jpeg.canUnderstand(*std::make_unique<juce::MemoryInputStream>(bytes, false)));
    const auto back = decode(bytes);
    ASSERT_TRUE(back.isValid());
    EXPECT_EQ(back.getBounds(), image.getBounds());
    EXPECT_LE(largestDifference(image, back), 40); // the pattern's sharp steps ring a little
}

// Cut short, or with a chunk's bytes overwritten: JUCE's loader gets its error through the jump it set up.
TEST(WindowsImageCodecs, DamagedPngAndJpegGiveNoPicture)
{
    juce::PNGImageFormat png;
    auto bytes = encode(png, pattern(juce::Image::ARGB));
    for (const auto keep : {8, 30, 60, (int) bytes.getSize() - 20})
    {
        juce::MemoryBlock cut(bytes.getData(), (size_t) keep);
        EXPECT_FALSE(decode(cut).isValid()) << "PNG cut to " << keep << " bytes";
    }
    auto* data = static_cast<char*>(bytes.getData());
    for (size_t i = 40; i < bytes.getSize() - 12; ++i)
        data[i] = (char) 0x5a;
    EXPECT_FALSE(decode(bytes).isValid()) << "PNG with its image data overwritten";

    juce::JPEGImageFormat jpeg;
    const auto jpegBytes = encode(jpeg, pattern(juce::Image::RGB));
    juce::MemoryBlock jpegCut(jpegBytes.getData(), 40);
    EXPECT_FALSE(decode(jpegCut).isValid());
}
} // namespace
