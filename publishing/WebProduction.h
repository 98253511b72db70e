#pragma once
// Producing a clip for web publishing: one Windows Media stream file of the
// active slideshow per chosen bandwidth, in the working folder, named after
// the clip id, optionally previewed before the upload.
//
// Thread: the user-interface thread.

#include "publishing/UploadInfo.h"
#include "publishing/WebPublishingRecords.h"

namespace vistrel {

class WebPublisher;

/// New ids for the run, the stream files added to the publisher's file list
/// and exported, then the preview when chosen. 1 when the files exist and
/// the user wants them uploaded; 0 without data or publisher, for an empty
/// slideshow (refused with a message before anything is written), a failed
/// or cancelled export, or a preview left without "Upload".
int ProduceWebClip(WebPublisher* publisher, UploadInfo* info);

/// The end of the run: the publisher takes `registration`, uploads its
/// files and, only when every file arrived, registers the user and the
/// clip. 1 when the service confirmed the clip.
int PublishWebClip(WebPublisher& publisher, const ClipRegistration& registration);

} // namespace vistrel
