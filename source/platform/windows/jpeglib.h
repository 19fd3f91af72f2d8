/*
 * Declares, with C linkage, the subset of libjpeg's types and calls that a client needs to read or
 * write an image row by row. A decompress or compress struct carries the whole job: its managers
 * are tables of function pointers for errors, memory and bytes, and its own fields hold the
 * dimensions, colour space and current row. Reading goes through create, read_header, start,
 * read_scanlines, finish and destroy; writing goes through create, set_defaults, start,
 * write_scanlines, finish and destroy, with the image fields filled in before the start.
 */
#pragma once

// The part of libjpeg's interface that JUCE's JPEG loader and writer call, decoded and encoded by
// stb_image and stb_image_write, for the same reason as png.h. The product ships no JPEG; this keeps
// JUCE's loader working rather than failing to build. Errors go to the error manager's error_exit,
// which JUCE's returns from, so every call here returns after reporting one.

#include <stddef.h>

#ifdef __cplusplus
extern "C"
{
#endif

#ifndef TRUE
// Guarded because the Windows headers define TRUE and FALSE too.
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define JPOOL_PERMANENT 0
#define JPOOL_IMAGE 1

    typedef int boolean;
    typedef unsigned char JSAMPLE;
    typedef JSAMPLE* JSAMPROW;
    // An array of row pointers, so the rows need not lie next to each other in memory.
    typedef JSAMPROW* JSAMPARRAY;
    typedef unsigned int JDIMENSION;
    typedef unsigned char JOCTET;

    typedef enum
    {
        JCS_UNKNOWN,
        JCS_GRAYSCALE,
        JCS_RGB
    } J_COLOR_SPACE;

    typedef enum
    {
        JDCT_ISLOW,
        JDCT_IFAST,
        JDCT_FLOAT
    } J_DCT_METHOD;

    typedef struct jpeg_common_struct* j_common_ptr;
    typedef struct jpeg_decompress_struct* j_decompress_ptr;
    typedef struct jpeg_compress_struct* j_compress_ptr;

    struct jpeg_error_mgr
    {
        void (*error_exit)(j_common_ptr);
        void (*emit_message)(j_common_ptr, int);
        void (*output_message)(j_common_ptr);
        void (*format_message)(j_common_ptr, char*);
        void (*reset_error_mgr)(j_common_ptr);
    };

    struct jpeg_memory_mgr
    {
        void* (*alloc_small)(j_common_ptr, int pool, size_t numBytes);
        // The width counts samples, not pixels: a 640-pixel JCS_RGB row needs 1920.
        JSAMPARRAY (*alloc_sarray)(j_common_ptr, int pool, JDIMENSION samplesPerRow, JDIMENSION numberOfRows);
    };

    struct jpeg_source_mgr
    {
        const JOCTET* next_input_byte;
        size_t bytes_in_buffer;
        void (*init_source)(j_decompress_ptr);
        boolean (*fill_input_buffer)(j_decompress_ptr);
        void (*skip_input_data)(j_decompress_ptr, long);
        boolean (*resync_to_restart)(j_decompress_ptr, int);
        void (*term_source)(j_decompress_ptr);
    };

    struct jpeg_destination_mgr
    {
        // By libjpeg's contract the encoder moves this pointer on and lowers free_in_buffer as it
        // writes, so term_destination still has the remainder to flush: a 4096-byte buffer with
        // 1000 free holds 3096 bytes.
        JOCTET* next_output_byte;
        size_t free_in_buffer;
        void (*init_destination)(j_compress_ptr);
        boolean (*empty_output_buffer)(j_compress_ptr);
        void (*term_destination)(j_compress_ptr);
    };

    // Only a pointer to this type appears here, so its layout can change without touching the code
    // that includes this header.
    struct vorn_jpeg_state;

    // The callbacks receive this view of either job struct through a cast. Its fields must
    // therefore stay the first ones of both structs below, in the same order and with the same
    // types, or err and client_data would be read from the wrong offset.
    struct jpeg_common_struct
    {
        struct jpeg_error_mgr* err;
        struct jpeg_memory_mgr* mem;
        void* client_data;
        struct vorn_jpeg_state* state;
    };

    struct jpeg_decompress_struct
    {
        struct jpeg_error_mgr* err;
        struct jpeg_memory_mgr* mem;
        void* client_data;
        struct vorn_jpeg_state* state;
        struct jpeg_source_mgr* src;
        JDIMENSION output_width;
        JDIMENSION output_height;
        J_COLOR_SPACE out_color_space;
        JDIMENSION output_scanline;
    };

    struct jpeg_compress_struct
    {
        struct jpeg_error_mgr* err;
        struct jpeg_memory_mgr* mem;
        void* client_data;
        struct vorn_jpeg_state* state;
        struct jpeg_destination_mgr* dest;
        JDIMENSION image_width;
        JDIMENSION image_height;
        // Samples per pixel in the rows handed over, which must agree with in_color_space: 3 for
        // JCS_RGB, 1 for JCS_GRAYSCALE.
        int input_components;
        J_COLOR_SPACE in_color_space;
        boolean write_JFIF_header;
        unsigned short X_density;
        unsigned short Y_density;
        J_DCT_METHOD dct_method;
        boolean optimize_coding;
        JDIMENSION next_scanline;
    };

    void jpeg_create_decompress(j_decompress_ptr cinfo);
    int jpeg_read_header(j_decompress_ptr cinfo, boolean requireImage);
    void jpeg_calc_output_dimensions(j_decompress_ptr cinfo);
    boolean jpeg_start_decompress(j_decompress_ptr cinfo);
    JDIMENSION jpeg_read_scanlines(j_decompress_ptr cinfo, JSAMPARRAY rows, JDIMENSION maxLines);
    boolean jpeg_finish_decompress(j_decompress_ptr cinfo);
    void jpeg_destroy_decompress(j_decompress_ptr cinfo);
    boolean jpeg_resync_to_restart(j_decompress_ptr cinfo, int desired);

    void jpeg_create_compress(j_compress_ptr cinfo);
    // In libjpeg this derives its settings from in_color_space, so that field is set first and any
    // override, such as the quality, comes after.
    void jpeg_set_defaults(j_compress_ptr cinfo);
    void jpeg_set_quality(j_compress_ptr cinfo, int quality, boolean forceBaseline);
    void jpeg_start_compress(j_compress_ptr cinfo, boolean writeAllTables);
    JDIMENSION jpeg_write_scanlines(j_compress_ptr cinfo, JSAMPARRAY rows, JDIMENSION numberOfLines);
    void jpeg_finish_compress(j_compress_ptr cinfo);
    void jpeg_destroy_compress(j_compress_ptr cinfo);

#ifdef __cplusplus
}
#endif
