/*
 * Binds the shared playback templates to the WMF and the EMF player. Drawing and measuring both
 * make a player and initialise it from the stream; measuring gives it no destination and no
 * canvas, so nothing is drawn.
 */
#include "platform/metafiles/MetafileEntryPoints.h"

#include "platform/metafiles/DEMFPlayer.h"
#include "platform/metafiles/DWMFPlayer.h"
#include "platform/metafiles/MetafilePlayback.h"

BrmResult RenderWMFGraphic(DGraphicParams* params, ICanvas* canvas) {
  return metafileplayback::RenderPicture<DWMFPlayer>(params, canvas);
}

BrmResult RenderEMFGraphic(DGraphicParams* params, ICanvas* canvas) {
  return metafileplayback::RenderPicture<DEMFPlayer>(params, canvas);
}

BrmResult GetWMFGraphicInfo(IBrmStream* stream, unsigned int* width, unsigned int* height, unsigned int* depth) {
  return metafileplayback::PictureInfo<DWMFPlayer>(stream, width, height, depth);
}

BrmResult GetEMFGraphicInfo(IBrmStream* stream, unsigned int* width, unsigned int* height, unsigned int* depth) {
  return metafileplayback::PictureInfo<DEMFPlayer>(stream, width, height, depth);
}
