#pragma once
// The host side of the video-effect plug-in interface
// (video/transitions/plugins/VideoFxAbi.h): the process-wide image
// descriptors, services block and function tables the call records point
// at, the plug-ins' memory blocks (the instance data an object keeps), and
// filling a call record and an image descriptor. Thread: the user-interface
// thread; the shared descriptors serve one call at a time.

#include "imaging/PackedDIB.h"
#include "platform/win/WinTypes.h"
#include "video/transitions/plugins/VideoFxAbi.h"

#include <cstdint>
#include <span>
#include <vector>

namespace vistrel {

/// Bytes of a call record; the engine's picture block of a plug-in object
/// holds one.
constexpr int32_t kVideoFxCallBytes = int32_t(sizeof(VideoFxCall));

/// The three shared image descriptors (image A, image B, output), created
/// once with the first plug-in project and kept until the program ends.
struct VideoFxImages {
    VideoFxImage* a;
    VideoFxImage* b;
    VideoFxImage* output;
};
VideoFxImages& SharedFxImages();

/// Clears the call record and links the host callback, the services block,
/// the function tables and the two text buffers (created on first use).
/// The record refers to no instance data afterwards.
void InitVideoFxCall(VideoFxCall& call);

/// The 260-byte text buffers the call records point at: the folder of the
/// plug-in file last recognised, and the name of the object configured.
char* PlugInFolderBuffer();
char* ObjectNameBuffer();

/// Fills `image` for a render call: the region `region`, width and height
/// those of `picture`, and its pixels.
void FillFxImage(VideoFxImage& image, const PackedDIB* picture, uint8_t* pixels, const win::RECT& region);
/// Fills `image` for the arranger picture: width and height are the
/// region's.
void FillFxImageForRegion(VideoFxImage& image, const PackedDIB* picture, uint8_t* pixels, const win::RECT& region);

/// The plug-ins' memory blocks (memory type 22; the first 4 bytes hold the
/// block's size, at least 4). PlugInAlloc gives null for a size below 4 or
/// when memory runs out.
void* PlugInAlloc(uint32_t size);
void PlugInFree(void* block);
/// The block's first 4 bytes as a little-endian value, 0 for none.
uint32_t ReadUInt32LE(const void* block);

/// The instance data of a call record: a copy for another record (the old
/// data of `destination` is freed first), the bytes to store, the bytes
/// read back, and freeing it. Each leaves the record without data when
/// there is none or memory runs out.
void CopyInstanceData(VideoFxCall& destination, const VideoFxCall& source);
std::vector<uint8_t> InstanceDataBytes(const VideoFxCall& call);
void SetInstanceData(VideoFxCall& call, std::span<const uint8_t> bytes);
void FreeInstanceData(VideoFxCall& call);

} // namespace vistrel
