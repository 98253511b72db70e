/* The binary interface between the program and a video-effect plug-in file
   (".vfx"): a shared library that exports one C entry,

       int32_t xEffect(int32_t command, VideoFxCall** call);

   called with command 0 (render: mix image A and image B into the output, or
   say through `resultFlag` which input holds the result), 1 (configure: the
   plug-in's own settings; it may create or replace its instance-data block
   through the host's memory table) or 3 (release: the object is being
   deleted; the host frees the instance-data block and the call record
   afterwards). The return value is ignored. Every call comes from the
   user-interface thread.

   The records are laid out for this platform (x86-64 and other LP64 Linux
   targets): 32-bit integers, 8-byte pointers, little-endian. Both the
   program and the plug-ins are built from this header, so the offsets below
   are checked at compile time in both.

   VideoFxCall, 128 bytes:
     0   8  instanceData: the plug-in's instance-data block, or null until the
            plug-in creates one; its first 4 bytes hold its total size in
            bytes (written by the host's allocator; never change them)
     8   8  imageA         16  8  imageB         24  8  output
     32  4  position: samples since the start of the effect object (signed)
     36  4  length of the effect object in samples (signed)
     40  3  zero
     43  1  resultFlag, set by the plug-in on render: 1 the result is in
            image A, 2 the result is in image B, other: in the output
     44 28  zero
     72  8  hostCallback: returns 0
     80  8  services: the host services block
     88 16  zero
     104 8  functions: the host function tables
     112 8  pluginFolder: 260 bytes, the folder of the plug-in file
     120 8  objectName: 260 bytes, the name of the object being configured

   VideoFxImage, 48 bytes: left, top, right, bottom of the region; width,
   height; row bytes ((width * 3 + 3) & ~3); bits per pixel (24); 4 zero
   bytes; at 40 the first pixel byte (bottom-up rows of blue, green, red).

   VideoFxServices, 102 bytes, packed: at 0 the 16-bit value 14; at 30 the
   half-copy service; at 38 eight services that do nothing. The half-copy
   takes (source, destination) image pointers and, for (destination bottom -
   1) rows of destination row bytes, writes each source byte shifted right by
   one as a signed byte.

   VideoFxFunctions, 32 bytes: 1 (32-bit, then 4 zero bytes); the memory,
   window and image tables. Every memory block is type-22 memory of the host
   whose first 4 bytes hold its size. */
#ifndef VISTREL_VIDEO_FX_ABI_H
#define VISTREL_VIDEO_FX_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    kVideoFxRender = 0,
    kVideoFxConfigure = 1,
    kVideoFxRelease = 3
};

typedef struct VideoFxImage {
    int32_t left, top, right, bottom;
    int32_t width, height;
    int32_t rowBytes;
    int32_t bitsPerPixel;
    int32_t zero;
    int32_t padding;
    uint8_t* pixels;
} VideoFxImage;

typedef struct VideoFxMemoryTable {
    void* (*alloc)(uint32_t size);                 /* 0: a block of `size` bytes, zeroed but for its size word */
    void (*replace)(void** handle, uint32_t size); /* 1: a held block replaced by a new one (contents not kept) */
    uint32_t (*readUInt32LE)(const void* block);   /* 2: the block's first 4 bytes, 0 for none */
    void (*free)(void* block);                     /* 3 */
    void** (*allocInSlot)(uint32_t size);          /* 4: a block in a host-owned slot; the slot's address */
    int32_t (*replaceChecked)(void** handle, uint32_t size); /* 5: as 1; 1 when a new block was stored */
    uint32_t (*handleSize)(void** handle);         /* 6: the size of the handle's block, 0 for none */
    void (*freeHandle)(void** handle);             /* 7: frees the handle's block (the handle keeps its value) */
} VideoFxMemoryTable;

typedef struct VideoFxWindowTable {
    void (*nothing)(void);
    void* (*mainWindow)(void);
} VideoFxWindowTable;

typedef struct VideoFxImageTable {
    uint8_t* (*pixels)(VideoFxImage** image);
    void (*region)(VideoFxImage** image, int32_t* rectangle);
    int32_t (*rowBytes)(VideoFxImage** image);
} VideoFxImageTable;

typedef struct VideoFxFunctions {
    int32_t one;
    int32_t padding;
    VideoFxMemoryTable* memory;
    VideoFxWindowTable* window;
    VideoFxImageTable* image;
} VideoFxFunctions;

#pragma pack(push, 1)
typedef struct VideoFxServices {
    uint16_t fourteen;
    uint8_t zero[28];
    void (*halfCopy)(VideoFxImage** source, VideoFxImage** destination);
    void (*nothing[8])(void);
} VideoFxServices;
#pragma pack(pop)

typedef struct VideoFxCall {
    void* instanceData;
    VideoFxImage* imageA;
    VideoFxImage* imageB;
    VideoFxImage* output;
    int32_t position;
    int32_t length;
    uint8_t zero1[3];
    uint8_t resultFlag;
    uint8_t zero2[28];
    int32_t (*hostCallback)(void);
    VideoFxServices* services;
    uint8_t zero3[16];
    VideoFxFunctions* functions;
    char* pluginFolder;
    char* objectName;
} VideoFxCall;

typedef int32_t (*VideoFxEntry)(int32_t command, VideoFxCall** call);

#ifdef __cplusplus
#define VIDEO_FX_ASSERT static_assert
#else
#define VIDEO_FX_ASSERT _Static_assert
#endif
VIDEO_FX_ASSERT(sizeof(void*) == 8, "the plug-in interface is laid out for 8-byte pointers");
VIDEO_FX_ASSERT(sizeof(VideoFxCall) == 128, "call record");
VIDEO_FX_ASSERT(offsetof(VideoFxCall, position) == 32, "position");
VIDEO_FX_ASSERT(offsetof(VideoFxCall, resultFlag) == 43, "result flag");
VIDEO_FX_ASSERT(offsetof(VideoFxCall, hostCallback) == 72, "host callback");
VIDEO_FX_ASSERT(offsetof(VideoFxCall, functions) == 104, "function tables");
VIDEO_FX_ASSERT(offsetof(VideoFxCall, objectName) == 120, "name buffer");
VIDEO_FX_ASSERT(sizeof(VideoFxImage) == 48 && offsetof(VideoFxImage, pixels) == 40, "image");
VIDEO_FX_ASSERT(sizeof(VideoFxServices) == 102 && offsetof(VideoFxServices, halfCopy) == 30, "services");
VIDEO_FX_ASSERT(sizeof(VideoFxFunctions) == 32, "function tables");
#undef VIDEO_FX_ASSERT

#ifdef __cplusplus
}
#endif

#endif
