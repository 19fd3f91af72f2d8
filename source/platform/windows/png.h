#pragma once

// The part of libpng's interface that JUCE's PNG loader and writer call, decoded and encoded by
// stb_image and stb_image_write (Debian's libstb-dev): Debian's JUCE leaves its bundled libpng out, and
// Debian has no MinGW libpng. The pixels come out as libpng gives them with JUCE's transforms (8 bits a
// channel, palettes and grey expanded to RGB, transparency expanded to alpha, alpha filled to 0xff).
// Errors reach the error function JUCE sets, which jumps back, as libpng's do.

#include <setjmp.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C"
{
#endif

#define PNG_LIBPNG_VER_STRING "1.6.39-stb"

#define PNG_COLOR_MASK_PALETTE 1
#define PNG_COLOR_MASK_COLOR 2
#define PNG_COLOR_MASK_ALPHA 4
#define PNG_COLOR_TYPE_GRAY 0
#define PNG_COLOR_TYPE_PALETTE (PNG_COLOR_MASK_COLOR | PNG_COLOR_MASK_PALETTE)
#define PNG_COLOR_TYPE_RGB (PNG_COLOR_MASK_COLOR)
#define PNG_COLOR_TYPE_RGB_ALPHA (PNG_COLOR_MASK_COLOR | PNG_COLOR_MASK_ALPHA)
#define PNG_COLOR_TYPE_GRAY_ALPHA (PNG_COLOR_MASK_ALPHA)
#define PNG_INTERLACE_NONE 0
#define PNG_COMPRESSION_TYPE_BASE 0
#define PNG_FILTER_TYPE_BASE 0
#define PNG_FILLER_AFTER 1
#define PNG_INFO_tRNS 0x0010U

    typedef unsigned char png_byte;
    typedef png_byte* png_bytep;
    typedef png_byte** png_bytepp;
    typedef const char* png_const_charp;
    typedef size_t png_size_t;
    typedef unsigned int png_uint_32;

    typedef struct png_color_8_struct
    {
        png_byte red, green, blue, gray, alpha;
    } png_color_8;
    typedef png_color_8* png_color_8p;

    typedef struct png_color_16_struct
    {
        png_byte index;
        unsigned short red, green, blue, gray;
    } png_color_16;
    typedef png_color_16* png_color_16p;

    typedef struct png_struct_def png_struct;
    typedef png_struct* png_structp;
    typedef png_struct** png_structpp;
    typedef struct png_info_def png_info;
    typedef png_info* png_infop;
    typedef png_info** png_infopp;

    typedef void (*png_rw_ptr)(png_structp, png_bytep, png_size_t);
    typedef void (*png_flush_ptr)(png_structp);
    typedef void (*png_error_ptr)(png_structp, png_const_charp);

    // Visible, as libpng's once was: without PNG_SETJMP_SUPPORTED, JUCE's error function jumps through
    // error_ptr itself.
    struct png_struct_def
    {
        void* error_ptr;
        png_error_ptr error_fn;
        png_error_ptr warning_fn;
        void* io_ptr;
        png_rw_ptr read_fn;
        png_rw_ptr write_fn;
        struct vorn_png_state* state;
    };

    png_structp png_create_read_struct(png_const_charp version, void* errorPointer,
                                       png_error_ptr errorFunction, png_error_ptr warningFunction);
    png_structp png_create_write_struct(png_const_charp version, void* errorPointer,
                                        png_error_ptr errorFunction, png_error_ptr warningFunction);
    png_infop png_create_info_struct(png_structp png);
    void png_destroy_read_struct(png_structpp png, png_infopp info, png_infopp endInfo);
    void png_destroy_write_struct(png_structpp png, png_infopp info);

    void png_set_error_fn(png_structp png, void* errorPointer, png_error_ptr errorFunction,
                          png_error_ptr warningFunction);
    void png_set_read_fn(png_structp png, void* ioPointer, png_rw_ptr readFunction);
    void png_set_write_fn(png_structp png, void* ioPointer, png_rw_ptr writeFunction,
                          png_flush_ptr flushFunction);
    void* png_get_io_ptr(png_structp png);

    void png_read_info(png_structp png, png_infop info);
    png_uint_32 png_get_IHDR(png_structp png, png_infop info, png_uint_32* width, png_uint_32* height,
                             int* bitDepth, int* colourType, int* interlaceType, int* compressionType,
                             int* filterType);
    png_uint_32 png_get_valid(png_structp png, png_infop info, png_uint_32 flag);
    png_uint_32 png_get_tRNS(png_structp png, png_infop info, png_bytep* alpha, int* numberOfAlphas,
                             png_color_16p* colour);
    void png_set_strip_16(png_structp png);
    void png_set_expand(png_structp png);
    void png_set_gray_to_rgb(png_structp png);
    void png_set_add_alpha(png_structp png, png_uint_32 filler, int where);
    void png_read_image(png_structp png, png_bytepp rows);
    void png_read_end(png_structp png, png_infop info);

    void png_set_IHDR(png_structp png, png_infop info, png_uint_32 width, png_uint_32 height, int bitDepth,
                      int colourType, int interlaceType, int compressionType, int filterType);
    void png_set_sBIT(png_structp png, png_infop info, png_color_8p significantBits);
    void png_write_info(png_structp png, png_infop info);
    void png_set_shift(png_structp png, png_color_8p significantBits);
    void png_set_packing(png_structp png);
    void png_write_rows(png_structp png, png_bytepp rows, png_uint_32 numberOfRows);
    void png_write_end(png_structp png, png_infop info);

#ifdef __cplusplus
}
#endif
