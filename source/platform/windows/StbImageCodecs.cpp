// libpng's and libjpeg's interfaces as JUCE's image loaders call them (png.h, jpeglib.h), on stb_image
// and stb_image_write.

#include "jpeglib.h"
#include "png.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
#include <stb_image.h>
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace
{
// Also keeps the stream length within an int, so the cast in png_read_image cannot overflow: 2^29
// is 536870912, well under 2^31.
constexpr size_t maxStreamBytes = size_t{1} << 29; // far beyond any picture a plug-in draws

// Each byte is widened to 32 unsigned bits before the shift, since a plain unsigned char would be
// promoted to signed int and a top byte of 0x80 or more would overflow it. PNG stores its numbers
// this way round: 00 00 00 0D gives 13.
std::uint32_t bigEndian32(const unsigned char* bytes)
{
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

// PNG chunk types are four ASCII letters. Zero bytes fail this test, which is what stops
// png_read_info when the input runs out.
bool isChunkType(const unsigned char* type)
{
    for (int i = 0; i < 4; ++i)
        if (!((type[i] >= 'A' && type[i] <= 'Z') || (type[i] >= 'a' && type[i] <= 'z')))
            return false;
    return true;
}
} // namespace

// Holds what one PNG needs between calls, in either direction. Both vectors live here and not on
// the stack because failPng leaves by longjmp, which runs no destructors; destroyPng frees them
// after an error too.
struct vorn_png_state
{
    std::vector<unsigned char> stream; // the whole file, read chunk by chunk up to IEND
    std::vector<unsigned char> pixels; // rows of 8-bit RGBA (reading) or RGB(A) (writing)
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0, interlaceType = 0;
    bool hasTransparencyChunk = false;
    // Set by png_set_IHDR for writing: 4 with alpha, otherwise 3. Reading leaves it at 0, as
    // decoded pixels are always RGBA.
    int channels = 0;
    // Carries on from one png_write_rows call to the next, and so says where the next row goes in
    // pixels.
    png_uint_32 rowsWritten = 0;
};

// Carries nothing: header and pixels are kept in png->state. It exists so that
// png_create_info_struct has something to hand out and destroyPng something to delete.
struct png_info_def
{
    int unused;
};

extern "C"
{
    // libpng never returns from an error: the error function jumps back to the caller's setjmp.
    [[noreturn]] static void failPng(png_structp png, const char* why)
    {
        // The error function is called first and may do the jump itself. If it returns, error_ptr
        // is taken to be the caller's jmp_buf, so whoever passes an error pointer must pass one
        // whose setjmp frame is still active. With neither way out the process aborts, because
        // callers rely on this not returning.
        if (png->error_fn != nullptr)
            png->error_fn(png, why);
        if (png->error_ptr != nullptr)
            longjmp(*static_cast<jmp_buf*>(png->error_ptr), 1);
        std::abort();
    }

    static png_structp createPng(void* errorPointer, png_error_ptr errorFunction,
                                 png_error_ptr warningFunction)
    {
        // Value-initialised, so the read and write callbacks start out null; png_set_read_fn or
        // png_set_write_fn has to run before any data moves.
        auto* png = new png_struct{};
        png->error_ptr = errorPointer;
        png->error_fn = errorFunction;
        png->warning_fn = warningFunction;
        png->state = new vorn_png_state{};
        return png;
    }

    // Accepts null for either argument and nulls the caller's pointers after deleting, so a second
    // call with the same variables does nothing.
    static void destroyPng(png_structpp png, png_infopp info)
    {
        if (info != nullptr)
        {
            delete *info;
            *info = nullptr;
        }
        if (png != nullptr && *png != nullptr)
        {
            delete (*png)->state;
            delete *png;
            *png = nullptr;
        }
    }

    // The version string is ignored, so no check of header against library takes place here.
    png_structp png_create_read_struct(png_const_charp, void* errorPointer, png_error_ptr errorFunction,
                                       png_error_ptr warningFunction)
    {
        return createPng(errorPointer, errorFunction, warningFunction);
    }

    png_structp png_create_write_struct(png_const_charp, void* errorPointer, png_error_ptr errorFunction,
                                        png_error_ptr warningFunction)
    {
        return createPng(errorPointer, errorFunction, warningFunction);
    }

    png_infop png_create_info_struct(png_structp)
    {
        return new png_info{};
    }

    void png_destroy_read_struct(png_structpp png, png_infopp info, png_infopp)
    {
        destroyPng(png, info);
    }

    void png_destroy_write_struct(png_structpp png, png_infopp info)
    {
        destroyPng(png, info);
    }

    void png_set_error_fn(png_structp png, void* errorPointer, png_error_ptr errorFunction,
                          png_error_ptr warningFunction)
    {
        png->error_ptr = errorPointer;
        png->error_fn = errorFunction;
        png->warning_fn = warningFunction;
    }

    void png_set_read_fn(png_structp png, void* ioPointer, png_rw_ptr readFunction)
    {
        png->io_ptr = ioPointer;
        png->read_fn = readFunction;
    }

    // The flush callback is dropped: nothing here calls it, so a destination that needs flushing
    // must be flushed by the caller.
    void png_set_write_fn(png_structp png, void* ioPointer, png_rw_ptr writeFunction, png_flush_ptr)
    {
        png->io_ptr = ioPointer;
        png->write_fn = writeFunction;
    }

    void* png_get_io_ptr(png_structp png)
    {
        return png->io_ptr;
    }

    // Appends exactly numBytes to the stream. The resize may move the buffer, so pointers into it
    // from before the call are no longer valid; png_read_info works from offsets for that reason.
    static void readMore(png_structp png, size_t numBytes)
    {
        auto& stream = png->state->stream;
        // Subtracting on this side avoids overflow in the sum, and cannot wrap because this check
        // keeps the stream from growing past the limit.
        if (numBytes > maxStreamBytes - stream.size())
            failPng(png, "PNG stream too long");
        const auto start = stream.size();
        stream.resize(start + numBytes); // zeros where a short read gives nothing
        png->read_fn(png, stream.data() + start, numBytes);
    }

    // The file's extent is only known from its chunks: read them up to IEND, noting IHDR and tRNS.
    void png_read_info(png_structp png, png_infop)
    {
        static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        auto* state = png->state;
        state->stream.clear();
        readMore(png, 8);
        if (std::memcmp(state->stream.data(), signature, 8) != 0)
            failPng(png, "not a PNG file");
        // Each pass takes at least 12 bytes (length, type and CRC), so even a file without IEND
        // ends the loop: either the zeros after its end fail the type test or the length limit is
        // reached.
        for (bool haveHeader = false;;)
        {
            const auto chunkStart = state->stream.size();
            readMore(png, 8);
            const auto* chunk = state->stream.data() + chunkStart;
            const auto length = bigEndian32(chunk);
            // PNG limits chunk lengths to 2^31 - 1. The check also keeps the addition of the 4 CRC
            // bytes below from wrapping where size_t has 32 bits.
            if (length > 0x7fffffffU || !isChunkType(chunk + 4))
                failPng(png, "damaged PNG chunk");
            // Copied out because the next readMore may move the stream and leave chunk dangling.
            unsigned char type[4];
            std::memcpy(type, chunk + 4, 4);
            // For an IHDR of 13 bytes this reads 17. The CRC is kept but not checked here; it has
            // to be in the stream so that the decoder finds the next chunk where it expects it.
            readMore(png, size_t{length} + 4); // data and CRC
            // Worked out afresh from the offset after the read; the 8 skips the length and the
            // type.
            const auto* data = state->stream.data() + chunkStart + 8;
            // The length test keeps data[12], the last byte used, inside the chunk. A shorter IHDR
            // is passed over and leads to the missing header error at IEND.
            if (std::memcmp(type, "IHDR", 4) == 0 && length >= 13)
            {
                state->width = bigEndian32(data);
                state->height = bigEndian32(data + 4);
                state->bitDepth = data[8];
                state->colourType = data[9];
                state->interlaceType = data[12];
                haveHeader = true;
            }
            else if (std::memcmp(type, "tRNS", 4) == 0)
                state->hasTransparencyChunk = true;
            else if (std::memcmp(type, "IEND", 4) == 0)
            {
                if (!haveHeader)
                    failPng(png, "PNG without a header");
                return;
            }
        }
    }

    // Answers from what png_read_info noted, so it must come after that call. The first four
    // outputs must not be null; the last three may be.
    png_uint_32 png_get_IHDR(png_structp png, png_infop, png_uint_32* width, png_uint_32* height,
                             int* bitDepth, int* colourType, int* interlaceType, int* compressionType,
                             int* filterType)
    {
        const auto* state = png->state;
        *width = state->width;
        *height = state->height;
        *bitDepth = state->bitDepth;
        *colourType = state->colourType;
        if (interlaceType != nullptr)
            *interlaceType = state->interlaceType;
        if (compressionType != nullptr)
            *compressionType = PNG_COMPRESSION_TYPE_BASE;
        if (filterType != nullptr)
            *filterType = PNG_FILTER_TYPE_BASE;
        return 1;
    }

    // Only the transparency flag is answered; a query for any other chunk gives 0, whether or not
    // the file has it.
    png_uint_32 png_get_valid(png_structp png, png_infop, png_uint_32 flag)
    {
        return (flag & PNG_INFO_tRNS) != 0 && png->state->hasTransparencyChunk ? PNG_INFO_tRNS : 0;
    }

    // JUCE asks only whether there is transparency; the values themselves go into the decoded alpha.
    png_uint_32 png_get_tRNS(png_structp png, png_infop, png_bytep* alpha, int* numberOfAlphas,
                             png_color_16p* colour)
    {
        if (alpha != nullptr)
            *alpha = nullptr;
        if (colour != nullptr)
            *colour = nullptr;
        // The count is only a yes or no: it is 1 even when the file has more entries, and the
        // pointers above are null, so a caller must not read values through them.
        if (numberOfAlphas != nullptr)
            *numberOfAlphas = png->state->hasTransparencyChunk ? 1 : 0;
        return png->state->hasTransparencyChunk ? PNG_INFO_tRNS : 0;
    }

    // What JUCE asks for (16 bits to 8 by dropping the low byte, palettes, grey and transparency expanded,
    // alpha filled to 0xff) is what stb_image gives when asked for RGBA: nothing to note.
    void png_set_strip_16(png_structp) {}
    void png_set_expand(png_structp) {}
    void png_set_gray_to_rgb(png_structp) {}
    void png_set_add_alpha(png_structp, png_uint_32, int) {}

    // Decodes the stream gathered by png_read_info in one go, then copies it out. Each of the rows
    // must have room for width * 4 bytes, whatever the file's own colour type.
    void png_read_image(png_structp png, png_bytepp rows)
    {
        auto* state = png->state;
        int width = 0, height = 0, channelsInFile = 0;
        auto* decoded = stbi_load_from_memory(state->stream.data(), (int) state->stream.size(), &width,
                                              &height, &channelsInFile, 4);
        if (decoded == nullptr)
            failPng(png, "PNG data could not be decoded");
        // Callers size their rows from png_get_IHDR, which gives the noted header. A decoded
        // picture of another size would make the copy below run past those rows.
        if ((png_uint_32) width != state->width || (png_uint_32) height != state->height)
        {
            // Freed before failPng, since that call does not come back.
            stbi_image_free(decoded);
            failPng(png, "PNG size does not match its header");
        }
        const auto rowBytes = (size_t) width * 4;
        for (int y = 0; y < height; ++y)
            std::memcpy(rows[y], decoded + rowBytes * (size_t) y, rowBytes);
        stbi_image_free(decoded);
    }

    void png_read_end(png_structp, png_infop) {}

    // Must come before any rows are written: it fixes the channel count and sizes the pixel
    // buffer. Rows that are never supplied stay zero and are encoded as such.
    void png_set_IHDR(png_structp png, png_infop, png_uint_32 width, png_uint_32 height, int, int colourType,
                      int, int, int)
    {
        auto* state = png->state;
        state->width = width;
        state->height = height;
        state->channels = (colourType & PNG_COLOR_MASK_ALPHA) != 0 ? 4 : 3;
        state->pixels.assign((size_t) width * height * (size_t) state->channels, 0);
        state->rowsWritten = 0;
    }

    // 8 significant bits a channel, no packing: nothing to do.
    void png_set_sBIT(png_structp, png_infop, png_color_8p) {}
    void png_write_info(png_structp, png_infop) {}
    void png_set_shift(png_structp, png_color_8p) {}
    void png_set_packing(png_structp) {}

    // Only collects; the encoding waits for png_write_end. Each row must hold width * channels
    // bytes. Rows past the height are ignored: with a height of 10, calls with 8 and then 4 rows
    // copy 8 and then 2.
    void png_write_rows(png_structp png, png_bytepp rows, png_uint_32 numberOfRows)
    {
        auto* state = png->state;
        const auto rowBytes = (size_t) state->width * (size_t) state->channels;
        for (png_uint_32 i = 0; i < numberOfRows && state->rowsWritten < state->height; ++i)
            std::memcpy(state->pixels.data() + rowBytes * state->rowsWritten++, rows[i], rowBytes);
    }

    // Matches stb_image_write's callback shape and passes the encoded bytes on to the caller's
    // write function; context is the png_structp given in png_write_end.
    static void writeThroughPng(void* context, void* data, int size)
    {
        auto* png = static_cast<png_structp>(context);
        png->write_fn(png, static_cast<png_bytep>(data), (png_size_t) size);
    }

    // All the output is produced here, so the write function and the caller's destination must
    // still be valid at this point.
    void png_write_end(png_structp png, png_infop)
    {
        const auto* state = png->state;
        if (stbi_write_png_to_func(writeThroughPng, png, (int) state->width, (int) state->height,
                                   state->channels, state->pixels.data(),
                                   (int) state->width * state->channels) == 0)
            failPng(png, "PNG could not be encoded");
    }
}

//==============================================================================
struct vorn_jpeg_state
{
    // The pool argument is not kept, so every block lives until endJpeg, whichever pool it was
    // asked for.
    std::vector<void*> blocks; // what the memory manager handed out, freed with the struct
    jpeg_memory_mgr memory{};
    // Owned, and freed with std::free in endJpeg, so whatever is stored here must come from malloc
    // or calloc.
    unsigned char* pixels = nullptr; // decoded RGB (reading) or rows to encode (writing)
    int quality = 75;
};

extern "C"
{
    static void* allocateSmall(j_common_ptr cinfo, int, size_t numBytes)
    {
        // A request for no bytes still gets one, so that null means only that memory ran out.
        auto* block = std::calloc(1, numBytes == 0 ? 1 : numBytes);
        if (block != nullptr)
            cinfo->state->blocks.push_back(block);
        return block;
    }

    // Gives row pointers into one contiguous, zeroed block: 3 rows of 30 samples point at offsets
    // 0, 30 and 60. If one of the two allocations fails, the other is already listed in blocks and
    // goes with the struct.
    static JSAMPARRAY allocateRows(j_common_ptr cinfo, int pool, JDIMENSION samplesPerRow,
                                   JDIMENSION numberOfRows)
    {
        auto* rows = static_cast<JSAMPARRAY>(allocateSmall(cinfo, pool, sizeof(JSAMPROW) * numberOfRows));
        auto* samples =
            static_cast<JSAMPLE*>(allocateSmall(cinfo, pool, (size_t) samplesPerRow * numberOfRows));
        if (rows == nullptr || samples == nullptr)
            return nullptr;
        for (JDIMENSION row = 0; row < numberOfRows; ++row)
            rows[row] = samples + (size_t) row * samplesPerRow;
        return rows;
    }

    // Serves both the compress and the decompress struct through j_common_ptr, so state, mem and
    // err must lie at the same place in all three. mem points into state and is valid only as long
    // as it is.
    static void startJpeg(j_common_ptr cinfo)
    {
        cinfo->state = new vorn_jpeg_state{};
        cinfo->state->memory.alloc_small = allocateSmall;
        cinfo->state->memory.alloc_sarray = allocateRows;
        cinfo->mem = &cinfo->state->memory;
    }

    static void endJpeg(j_common_ptr cinfo)
    {
        // Clearing state below makes a second destroy harmless. A struct that never went through
        // startJpeg must have a null state, as this line reads it.
        if (cinfo->state == nullptr)
            return;
        for (auto* block : cinfo->state->blocks)
            std::free(block);
        std::free(cinfo->state->pixels);
        delete cinfo->state;
        cinfo->state = nullptr;
        cinfo->mem = nullptr;
    }

    // Unlike failPng this can return, either because no error_exit is set or because the handler
    // itself returns. Callers therefore have to leave the struct in a usable state and carry on
    // sensibly.
    static void failJpeg(j_common_ptr cinfo)
    {
        if (cinfo->err != nullptr && cinfo->err->error_exit != nullptr)
            cinfo->err->error_exit(cinfo);
    }

    void jpeg_create_decompress(j_decompress_ptr cinfo)
    {
        cinfo->client_data = nullptr;
        cinfo->src = nullptr;
        cinfo->output_width = cinfo->output_height = 0;
        cinfo->out_color_space = JCS_RGB;
        cinfo->output_scanline = 0;
        startJpeg(reinterpret_cast<j_common_ptr>(cinfo));
    }

    // The whole file is in the source buffer (JUCE reads it into memory first): decode it at once.
    int jpeg_read_header(j_decompress_ptr cinfo, boolean)
    {
        auto* src = cinfo->src;
        int width = 0, height = 0, channelsInFile = 0;
        // The 3 asks for RGB whatever the file holds, so greyscale pictures are expanded and rows
        // are output_width * 3 bytes, as jpeg_read_scanlines assumes.
        auto* decoded = stbi_load_from_memory(src->next_input_byte, (int) src->bytes_in_buffer, &width,
                                              &height, &channelsInFile, 3);
        if (decoded == nullptr)
        {
            failJpeg(reinterpret_cast<j_common_ptr>(cinfo));
            return 0;
        }
        cinfo->state->pixels = decoded; // stb_image frees with free()
        cinfo->output_width = (JDIMENSION) width;
        cinfo->output_height = (JDIMENSION) height;
        // Marks the input as used up, since the decoder has already had all of it.
        src->next_input_byte += src->bytes_in_buffer;
        src->bytes_in_buffer = 0;
        return 1;
    }

    // Nothing to work out: jpeg_read_header has already set the output size, and there is no
    // scaling.
    void jpeg_calc_output_dimensions(j_decompress_ptr) {}

    boolean jpeg_start_decompress(j_decompress_ptr cinfo)
    {
        cinfo->output_scanline = 0;
        return cinfo->state->pixels != nullptr;
    }

    // Copies rows from the decoded picture and moves output_scanline on, so repeated calls
    // continue where the last stopped. With 5 rows left and maxLines 8 it returns 5, and after
    // that 0.
    JDIMENSION jpeg_read_scanlines(j_decompress_ptr cinfo, JSAMPARRAY rows, JDIMENSION maxLines)
    {
        const auto rowBytes = (size_t) cinfo->output_width * 3;
        JDIMENSION lines = 0;
        for (; lines < maxLines && cinfo->output_scanline < cinfo->output_height; ++lines)
            std::memcpy(rows[lines], cinfo->state->pixels + rowBytes * cinfo->output_scanline++, rowBytes);
        return lines;
    }

    // The decoded pixels stay until jpeg_destroy_decompress frees them.
    boolean jpeg_finish_decompress(j_decompress_ptr)
    {
        return TRUE;
    }

    void jpeg_destroy_decompress(j_decompress_ptr cinfo)
    {
        endJpeg(reinterpret_cast<j_common_ptr>(cinfo));
    }

    boolean jpeg_resync_to_restart(j_decompress_ptr, int)
    {
        return FALSE;
    }

    void jpeg_create_compress(j_compress_ptr cinfo)
    {
        startJpeg(reinterpret_cast<j_common_ptr>(cinfo));
    }

    void jpeg_set_defaults(j_compress_ptr) {}

    void jpeg_set_quality(j_compress_ptr cinfo, int quality, boolean)
    {
        // Kept within 1 to 100: 0 becomes 1 and 150 becomes 100. stb_image_write would take a 0 to
        // mean its own default.
        cinfo->state->quality = quality < 1 ? 1 : quality > 100 ? 100 : quality;
    }

    // The image size and dest must be set by now: the size decides the buffer, and dest is used
    // right away.
    void jpeg_start_compress(j_compress_ptr cinfo, boolean)
    {
        cinfo->next_scanline = 0;
        // The extra byte keeps the request above zero for an empty picture, so null can only mean
        // failure. Zeroed memory makes rows that are never written come out black.
        cinfo->state->pixels = static_cast<unsigned char*>(
            std::calloc((size_t) cinfo->image_width * cinfo->image_height * 3 + 1, 1));
        if (cinfo->state->pixels == nullptr)
            failJpeg(reinterpret_cast<j_common_ptr>(cinfo));
        if (cinfo->dest->init_destination != nullptr)
            cinfo->dest->init_destination(cinfo);
    }

    JDIMENSION jpeg_write_scanlines(j_compress_ptr cinfo, JSAMPARRAY rows, JDIMENSION numberOfLines)
    {
        const auto rowBytes = (size_t) cinfo->image_width * 3;
        JDIMENSION lines = 0;
        for (; lines < numberOfLines && cinfo->next_scanline < cinfo->image_height; ++lines)
        {
            // Without a buffer the rows are dropped but still counted, so a caller looping until
            // next_scanline reaches image_height finishes; jpeg_finish_compress then reports the
            // failure.
            if (cinfo->state->pixels != nullptr)
                std::memcpy(cinfo->state->pixels + rowBytes * cinfo->next_scanline, rows[lines], rowBytes);
            ++cinfo->next_scanline;
        }
        return lines;
    }

    // Into the destination's buffer, emptied through its callback whenever it is full.
    static void writeThroughJpeg(void* context, void* data, int size)
    {
        auto* cinfo = static_cast<j_compress_ptr>(context);
        auto* dest = cinfo->dest;
        const auto* bytes = static_cast<const JOCTET*>(data);
        for (int i = 0; i < size; ++i)
        {
            // empty_output_buffer must reset next_output_byte and free_in_buffer before returning
            // true, because the lines below use both at once. With 2 bytes free and 5 to write, it
            // is called before the third.
            if (dest->free_in_buffer == 0 && !dest->empty_output_buffer(cinfo))
                return;
            *dest->next_output_byte++ = bytes[i];
            --dest->free_in_buffer;
        }
    }

    // The encoding happens here, from the collected rows, so dest must stay valid until this
    // returns. A missing buffer and a failed encode are reported the same way.
    void jpeg_finish_compress(j_compress_ptr cinfo)
    {
        if (cinfo->state->pixels == nullptr ||
            stbi_write_jpg_to_func(writeThroughJpeg, cinfo, (int) cinfo->image_width,
                                   (int) cinfo->image_height, 3, cinfo->state->pixels,
                                   cinfo->state->quality) == 0)
            failJpeg(reinterpret_cast<j_common_ptr>(cinfo));
        // Comes last, once all encoded bytes are in the buffer, so that the destination can write
        // out the part still waiting there.
        if (cinfo->dest->term_destination != nullptr)
            cinfo->dest->term_destination(cinfo);
    }

    void jpeg_destroy_compress(j_compress_ptr cinfo)
    {
        endJpeg(reinterpret_cast<j_common_ptr>(cinfo));
    }
}
