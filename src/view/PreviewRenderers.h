#pragma once
// The renderers of the preview methods. Pictures: decode through the target, then the
// info lines ("Detected format", "Image Dimensions", for JPEG the photo metadata), the
// picture scaled into the pane and the info column beside it; a picture the decoder
// refuses gets the single line "Corrupted %s image". Text and hex: their lines.

#include "view/PreviewTypes.h"

namespace dorvane {

// The picture size in the pane: the larger side becomes 64 when it is smaller, 300 when
// it is larger, and stays between; a 0 side gives 1 by 1. Truncated to whole pixels.
PixelSize ScaledPictureSize(PixelSize size);

void RenderPng(PreviewTarget& target, const TWorkAreaData& area);
void RenderJpeg(PreviewTarget& target, const TWorkAreaData& area);
void RenderGif(PreviewTarget& target, const TWorkAreaData& area);
void RenderBmp(PreviewTarget& target, const TWorkAreaData& area);
void RenderThumbnail(PreviewTarget& target, const TWorkAreaData& area);
void RenderText(PreviewTarget& target, const TWorkAreaData& area);
void RenderHex(PreviewTarget& target, const TWorkAreaData& area);

} // namespace dorvane
