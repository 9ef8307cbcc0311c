// The record loop and the rendering driver that the WMF and EMF players share. A player provides
// NextRecord (the next record into its buffer; generalErrItemNotFound at the end), PlayRecord (the
// record's effect) and Init, and the fields finished and the canvas-state flag.
#pragma once

#include <new>

#include "platform/canvas/CanvasTypes.h"
#include "platform/core/IBrmStream.h"
#include "platform/core/ResultCodes.h"

class ICanvas;

namespace metafileplayback {

// Plays one record, or every record up to the end when playAll is set. percentDone is 0 until the end
// of the picture, then 100.
template <class Player>
BrmResult PlayRecords(Player* player, unsigned int* percentDone, bool playAll) {
  if (player == nullptr) return generalErrNULLPointer;
  if (percentDone == nullptr) return generalErrInvalidParameter;
  if (player->finished) {
    *percentDone = 100;
    return NO_ERROR;
  }
  *percentDone = 0;
  for (;;) {
    BrmResult result = player->NextRecord();
    if (result == generalErrItemNotFound) {
      player->finished = true;
      result = NO_ERROR;
    } else if (result == NO_ERROR) {
      result = player->PlayRecord();
    }
    if (result != NO_ERROR) return result;
    if (player->finished) {
      *percentDone = 100;
      return NO_ERROR;
    }
    if (!playAll) return NO_ERROR;
  }
}

template <class Player>
BrmResult Abandon(DGraphicParams* params, Player* player, BrmResult result) {
  params->percentDone = 100;
  delete player;
  params->state = nullptr;
  return result;
}

// Draws the picture of params->stream into params->destRect, all at once or one record per call when
// params->incremental is set (the player then waits in params->state between calls).
template <class Player>
BrmResult RenderPicture(DGraphicParams* params, ICanvas* canvas) {
  if (params == nullptr || params->stream == nullptr) return generalErrInvalidParameter;
  Player* player = nullptr;
  BrmResult result = NO_ERROR;
  bool start = true;
  if (params->incremental) {
    if (params->inProgress) player = static_cast<Player*>(params->state);
    if (params->cancel) {
      params->percentDone = 100;
      delete player;
      params->state = nullptr;
      return NO_ERROR;
    }
    result = params->stream->Seek(params->streamPosition, IBrmStream::kFromStart);
    start = result == NO_ERROR && player == nullptr;
  }
  if (start) {
    player = new (std::nothrow) Player();
    if (player == nullptr) {
      params->percentDone = 100;
      return graphicsErrMemoryError;
    }
    if (params->incremental) {
      params->state = player;
      params->inProgress = 1;
    }
    result = player->Init(params->stream, params->destRect, canvas);
  }
  if (result != NO_ERROR) return Abandon(params, player, result);
  unsigned int done = 0;
  result = player->Play(&done, !params->incremental);
  params->percentDone = done;
  if (result == NO_ERROR && params->incremental) result = params->stream->Tell(&params->streamPosition);
  if (result != NO_ERROR) return Abandon(params, player, result);
  if (params->percentDone != 100) return NO_ERROR;
  delete player;
  params->state = nullptr;
  return NO_ERROR;
}

// The picture's size without drawing it.
template <class Player>
BrmResult PictureInfo(IBrmStream* stream, unsigned int* width, unsigned int* height, unsigned int* depth) {
  if (stream == nullptr) return generalErrInvalidParameter;
  Player player;
  const BrmResult result = player.Init(stream, nullptr, nullptr);
  return result != NO_ERROR ? result : player.GetInfo(width, height, depth);
}

}  // namespace metafileplayback
