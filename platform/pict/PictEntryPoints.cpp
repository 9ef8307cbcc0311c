/*
 * Draws a PICT stream or reports its size by driving a DPictPlayer. A drawing in one pass creates
 * the player, plays it to the end and deletes it within the call. An incremental one keeps the
 * player in params->state and the stream offset in params->streamPosition, so each call seeks
 * there, plays a step and notes where it stopped. Errors, cancelling and the last step end in
 * Finish, which frees the player.
 */
#include "platform/pict/PictEntryPoints.h"

#include <new>

#include "platform/core/IBrmStream.h"
#include "platform/pict/DPictPlayer.h"

namespace pict_entry {

// Ends a drawing: the player goes, the request is marked finished.
BrmResult Finish(DGraphicParams* params, DPictPlayer* player, BrmResult result) {
  // Deleting null does nothing, so a failed allocation can end here too.
  delete player;
  params->state = nullptr;
  params->inProgress = 0;
  params->percentDone = 100;
  return result;
}

BrmResult PlayOnce(DGraphicParams* params, ICanvas* canvas) {
  auto* player = new (std::nothrow) DPictPlayer();
  if (player == nullptr) return Finish(params, nullptr, graphicsErrMemoryError);
  BrmResult result = player->Init(params->stream, params->destRect, canvas);
  unsigned percent = 0;
  if (result == NO_ERROR) result = player->Play(&percent, true);
  params->percentDone = percent;
  if (result != NO_ERROR) return Finish(params, player, result);
  delete player;
  params->state = nullptr;
  return NO_ERROR;
}

BrmResult PlayOneOpcode(DGraphicParams* params, ICanvas* canvas) {
  // state counts only while inProgress is set; otherwise a new player is made.
  auto* player = static_cast<DPictPlayer*>(params->inProgress ? params->state : nullptr);
  if (params->cancel) return Finish(params, player, NO_ERROR);
  // The caller may have moved the stream since the last call, so the kept position is restored
  // before the player reads.
  BrmResult result = params->stream->Seek(params->streamPosition, IBrmStream::kFromStart);
  if (result != NO_ERROR) return Finish(params, player, result);
  if (player == nullptr) {
    player = new (std::nothrow) DPictPlayer();
    if (player == nullptr) return Finish(params, nullptr, graphicsErrMemoryError);
    params->state = player;
    params->inProgress = 1;
    result = player->Init(params->stream, params->destRect, canvas);
  }
  unsigned percent = 0;
  if (result == NO_ERROR) result = player->Play(&percent, false);
  unsigned position = 0;
  if (result == NO_ERROR) result = params->stream->Tell(&position);
  if (result != NO_ERROR) return Finish(params, player, result);
  params->percentDone = percent;
  params->streamPosition = position;
  return percent >= 100 ? Finish(params, player, NO_ERROR) : NO_ERROR;
}

}  // namespace pict_entry

BrmResult RenderPICTGraphic(DGraphicParams* params, ICanvas* canvas) {
  if (params == nullptr) return generalErrInvalidParameter;
  // Cancelling comes before the null checks: PlayOneOpcode then returns without touching stream,
  // destination or canvas, and the kept player is still freed.
  if (params->incremental && params->cancel) return pict_entry::PlayOneOpcode(params, canvas);
  if (params->stream == nullptr || params->destRect == nullptr || canvas == nullptr)
    return generalErrInvalidParameter;
  return params->incremental ? pict_entry::PlayOneOpcode(params, canvas) : pict_entry::PlayOnce(params, canvas);
}

BrmResult GetPICTGraphicInfo(IBrmStream* stream, unsigned int* width, unsigned int* height,
                             unsigned int* depth) {
  if (stream == nullptr) return generalErrInvalidParameter;
  DPictPlayer player;
  // Measuring draws nothing, so the player gets neither destination nor canvas.
  BrmResult result = player.Init(stream, nullptr, nullptr);
  return result == NO_ERROR ? player.GetInfo(width, height, depth) : result;
}
