#include "lettrino-engine/layout/DPagination.h"

namespace lettrino {

// Tables are not laid out yet: a row answers "not implemented" and the chunk stops there.
BrmResult DPagination::PaginateRow(DRenderEngine::RenderSettings*, uint32_t, uint32_t, uint32_t, int32_t*) {
  return generalErrNotImplemented;
}

}  // namespace lettrino
