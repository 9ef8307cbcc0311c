// What the caller hands to a workbook: its streams, working folder and memory callbacks.
#pragma once

#include "cellarium-engine/io/BrmIo.h"
#include "cellarium-engine/os/OsTempFile.h"

struct xls_pool {
  brm_io document;                   // a null read member means there is no document
  brm_io overflow;                   // unused by this system: left all zero
  brm_io swap;                       // the swap file's stream when cells are paged out
  const uint16_t* working_directory; // UTF-16, passed to the namer
  uint32_t document_id;              // passed to the namer
  cel_temp_file_namer name_temp_file;
  brm_mem mem;
};
