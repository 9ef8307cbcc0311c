// Giving a file instance a document and taking it away: open, create, close, suspend, resume and
// abandon.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "cellarium-engine/commands/XlsCmd.h"
#include "cellarium-engine/interface/CelDocumentFile.h"
#include "cellarium-engine/interface/CelFile.h"
#include "cellarium-engine/interface/CelDocumentState.h"
#include "cellarium-engine/interface/CelDrawing.h"
#include "cellarium-engine/interface/CelGeometry.h"
#include "cellarium-engine/io/BrmIoVFile.h"
#include "cellarium-engine/model/SwapFile.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/open/XlsOpen.h"
#include "cellarium-engine/os/OsFile.h"
#include "cellarium-engine/os/OsLayer.h"
#include "cellarium-engine/os/OsTempFile.h"
#include "cellarium-engine/util/Ucs2.h"
#include "platform/core/VFile.h"

namespace {

constexpr uint32_t kLastJournalId = 0x7FFFFFFE;

// The command object's open callback: the instance opened the workbook itself just before, so the
// open_file command takes that one.
BrmResult HandOverWorkbook(void* user_data, const uint16_t*, xls_file** wb) {
  cel_file* file = static_cast<cel_file*>(user_data);
  if (!file->workbook) return generalErrFileNotOpen;
  *wb = file->workbook;
  return NO_ERROR;
}

void FreePassword(cel_file* file) {
  if (!file->password) return;
  // The password is a secret: its copy does not outlive the document in freed memory.
  volatile uint16_t* units = file->password;
  for (size_t i = 0; units[i] != 0; ++i) units[i] = 0;
  delete[] file->password;
  file->password = nullptr;
}

BrmResult CopyPassword(cel_file* file, const uint16_t* password) {
  if (!password) return NO_ERROR;
  size_t length = ucs2_len(password);
  file->password = new (std::nothrow) uint16_t[length + 1];
  if (!file->password) return generalErrMemoryError;
  std::memcpy(file->password, password, (length + 1) * sizeof(uint16_t));
  return NO_ERROR;
}

void CloseVFile(VFile** file, bool destroy) {
  if (!*file) return;
  if (destroy) {
    (*file)->Destroy();
  } else {
    (*file)->Close();
  }
  delete *file;
  *file = nullptr;
}

BrmResult DrawJournal(cel_file* file) {
  for (;;) {
    uint32_t id = static_cast<uint32_t>(std::rand()) % kLastJournalId + 1;
    BrmResult rc = cel_open_journal(file->working_directory, id, false, &file->journal);
    if (rc == kJournalIdTaken) continue;
    if (rc == NO_ERROR) file->journal_id = id;
    return rc;
  }
}

void FillPool(cel_file* file) {
  file->pool = xls_pool{};
  brm_io_get_from_vfile(file->document, &file->pool.document);
  file->pool.working_directory = file->working_directory;
  file->pool.name_temp_file = cel_os_name_temp_file;
  file->pool.mem = file->mem;
}

BrmResult OpenSwapFile(cel_file* file) {
  if (!cel_config_get_boolean_configuration_option(CEL_CONFIG_SWAP_CELLS)) return NO_ERROR;
  return swap_file_open_private(&file->pool, &file->swap, &file->pool.swap);
}

BrmResult OpenCommandObject(cel_file* file) {
  if (file->cmd) return NO_ERROR;
  xls_cmd_params params{};
  brm_io_get_from_vfile(file->journal, &params.stream);
  params.mem = file->mem;
  params.open_user_data = file;
  params.locale = file->locale;
  params.open = HandOverWorkbook;
  BrmResult rc = xls_cmd_open(&params, &file->cmd, cel_get_max_row_height_from_table, file);
  if (rc != NO_ERROR) {
    file->cmd = nullptr;
    return rc;
  }
  xls_cmd_connect(file->cmd, file->workbook);
  uint16_t* full_path = cel_file_get_filepath(file->document);
  if (!full_path) return generalErrMemoryError;
  rc = xls_do_open_file(file->cmd, full_path, file->checksum, true);
  delete[] full_path;
  return rc;
}

// Codes of files that are no workbook at all become one code the program can explain.
BrmResult MapOpenError(BrmResult rc) {
  if (rc == oleErrCorruptFile || rc == sdmErrNoWorkbookStream || rc == oleErrNotImplemented) {
    return sdmFileFormatNotSupported;
  }
  return rc;
}

// The steps after the document file is open and the journal is known.
BrmResult LoadDocument(cel_file* file) {
  file->pool.document_id = file->journal_id;
  BrmResult rc = OpenSwapFile(file);
  if (rc != NO_ERROR) return rc;
  xls_file* wb = nullptr;
  rc = xls_open(&file->pool, &wb, 1, file->locale, CEL_FORMAT_XLS, file->password);
  if (rc != NO_ERROR) return rc;
  file->workbook = wb;
  g_current_wb = wb;
  rc = cel_file_read_properties(file);
  if (rc != NO_ERROR) return rc;
  // The view first: the journal's commands refit rows through it, as they did when they were made,
  // so a replay gives the rows the heights the user saw.
  rc = cel_file_prepare_view(file);
  if (rc != NO_ERROR) return rc;
  rc = OpenCommandObject(file);
  if (rc != NO_ERROR) return rc;
  return cel_file_list_sheets(file);
}

BrmResult OpenWorker(cel_file* file, const uint16_t* path, const uint16_t* password, uint32_t* signature, uint32_t id,
                     uint32_t checksum) {
  if (!file || !path) return generalErrNULLPointer;
  if (file->workbook || file->document) return generalErrUnknownError;
  cel_call_scope call(file);
  BrmResult rc = cel_open(path, true, &file->document);
  if (rc == NO_ERROR) {
    FillPool(file);
    rc = CopyPassword(file, password);
  }
  file->journal_id = 0;
  file->checksum = 0;
  if (rc == NO_ERROR && id != 0) {
    file->journal_id = id;
    file->checksum = checksum;
    rc = cel_open_journal(file->working_directory, id, true, &file->journal);
    if (rc != NO_ERROR) file->journal_id = 0;
  } else if (rc == NO_ERROR) {
    rc = DrawJournal(file);
    if (rc == NO_ERROR) rc = cel_file_checksum(file->document, &file->checksum);
  }
  if (rc == NO_ERROR) rc = LoadDocument(file);
  g_current_wb = nullptr;
  // The first view is drawn before the call returns, so that a workbook the sheet view cannot show
  // is refused here rather than on the first tile.
  if (rc == NO_ERROR) rc = cel_render_sheet(file, 0, 0, 0);
  if (rc == NO_ERROR) {
    if (signature) {
      signature[0] = file->journal_id;
      signature[1] = file->checksum;
    }
    return NO_ERROR;
  }
  rc = MapOpenError(rc);
  // A resumed document that needs its password keeps its journal for a later try with it.
  if (id != 0 && (rc == sdmErrFileReadWritePasswordProtected || rc == sdmErrFilePasswordWrong)) {
    CloseVFile(&file->journal, false);
  }
  cel_close_file(file);
  return rc;
}

}  // namespace

extern "C" {

cel_result cel_open_file(cel_file* file, const uint16_t* path, const uint16_t* password, uint32_t* signature) {
  return OpenWorker(file, path, password, signature, 0, 0);
}

cel_result cel_create_file(cel_file* file, const uint16_t* path, uint32_t format, uint32_t* signature) {
  if (!file || !path || !signature) return generalErrNULLPointer;
  if (format != CEL_FORMAT_XLS && format != CEL_FORMAT_XLSX) return generalErrInvalidParameter;
  if (file->workbook || file->document) return generalErrUnknownError;
  BrmResult rc = NO_ERROR;
  {
    // The empty workbook is made in memory only: no configuration, so no swap file.
    cel_call_scope call(nullptr);
    cel_os_instance_started();
    xls_pool pool{};
    pool.mem = file->mem;
    pool.working_directory = file->working_directory;
    pool.name_temp_file = cel_os_name_temp_file;
    xls_file* wb = nullptr;
    rc = xls_open(&pool, &wb, 1, file->locale, static_cast<cel_format_t>(format), nullptr);
    VFile* target = nullptr;
    if (rc == NO_ERROR) rc = cel_open(path, false, &target);
    if (rc == NO_ERROR) {
      brm_io io;
      brm_io_get_from_vfile(target, &io);
      g_current_wb = wb;
      rc = xls_save_as(wb, &io, false);
      g_current_wb = nullptr;
    }
    xls_open_release(&wb);
    // Only a file this call created is removed; an existing one was refused before anything was written.
    CloseVFile(&target, rc != NO_ERROR);
    cel_os_instance_ended();
  }
  if (rc != NO_ERROR) return rc;
  return OpenWorker(file, path, nullptr, signature, 0, 0);
}

void cel_close_file(cel_file* file) {
  if (!file) return;
  cel_call_scope call(file);
  FreePassword(file);
  cel_file_release_document_state(file);
  cel_file_release_view(file);
  xls_cmd_close(file->cmd);
  file->cmd = nullptr;
  CloseVFile(&file->journal, true);
  if (file->workbook) {
    g_current_wb = file->workbook;
    xls_open_release(&file->workbook);
    g_current_wb = nullptr;
  }
  cel_os_file_close(&file->swap);
  CloseVFile(&file->source, false);
  file->pool = xls_pool{};
  CloseVFile(&file->document, false);
}

cel_result cel_file_suspend_file(cel_file* file) {
  if (!file) return generalErrNULLPointer;
  if (!file->workbook) return generalErrFileNotOpen;
  CloseVFile(&file->journal, false);
  cel_close_file(file);
  return NO_ERROR;
}

cel_result cel_file_unsuspend_file(cel_file* file, const uint16_t* path, uint32_t path_length, const uint16_t* password,
                                   uint32_t password_length, uint32_t* signature) {
  if (!file || !path || !signature) return generalErrNULLPointer;
  std::u16string path_copy(reinterpret_cast<const char16_t*>(path), path_length);
  std::u16string password_copy;
  if (password) password_copy.assign(reinterpret_cast<const char16_t*>(password), password_length);
  if (file->workbook) return NO_ERROR;
  const uint16_t* path_units = reinterpret_cast<const uint16_t*>(path_copy.c_str());
  VFile* journal = nullptr;
  BrmResult rc = NO_ERROR;
  {
    cel_call_scope call(file);
    rc = cel_open_journal(file->working_directory, signature[0], true, &journal);
    CloseVFile(&journal, false);
    if (rc == vfileErrFileNotFound) {
      cel_close_file(file);
      return 0x0737174E;
    }
    if (rc != NO_ERROR) return rc;
    VFile* document = nullptr;
    uint32_t checksum = 0;
    rc = cel_open(path_units, true, &document);
    if (rc == NO_ERROR) rc = cel_file_checksum(document, &checksum);
    CloseVFile(&document, false);
    if (rc != NO_ERROR) return rc;
    if (checksum != signature[1]) {
      // The document changed since it was suspended: its journal no longer applies.
      rc = cel_open_journal(file->working_directory, signature[0], true, &journal);
      CloseVFile(&journal, true);
      return rc == NO_ERROR ? 0x0737174D : 0x0737174E;
    }
  }
  const uint16_t* password_units = password ? reinterpret_cast<const uint16_t*>(password_copy.c_str()) : nullptr;
  rc = OpenWorker(file, path_units, password_units, signature, signature[0], signature[1]);
  // The copy held the password only for this call.
  std::fill(password_copy.begin(), password_copy.end(), u'\0');
  return rc;
}

cel_result cel_file_abandon_suspended_edits(cel_file* file, uint32_t* signature) {
  if (!file || !signature) return generalErrNULLPointer;
  if (signature[0] != 0) {
    cel_call_scope call(file);
    VFile* journal = nullptr;
    BrmResult rc = cel_open_journal(file->working_directory, signature[0], true, &journal);
    if (rc == NO_ERROR) CloseVFile(&journal, true);
    if (rc != NO_ERROR && rc != vfileErrFileNotFound) return rc;
  }
  signature[0] = 0;
  signature[1] = 0;
  return NO_ERROR;
}

}  // extern "C"
