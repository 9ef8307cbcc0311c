/*
 * Turns the active sheet's selection into tab and line-feed separated text, writes that text to a
 * file, and reads such a file back into a string. The write path builds the whole text in memory
 * before it touches the file system, so a failure while building leaves the old file in place.
 * Both file functions convert the UTF-16 path to UTF-8 first and refuse an empty one.
 */
#include "cellarium-engine/interface/CelSelectionText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/interface/CelCellText.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/os/OsFile.h"
#include "cellarium-engine/os/OsTempFile.h"
#include "cellarium-engine/view/CELTable.h"

namespace {

// Sixteen million characters: a full sheet of one-character cells with their separators.
constexpr off_t kLargestPastedText = off_t{1} << 25;

// Loops because write may take fewer bytes than asked; each pass moves on by what was taken, and a
// call interrupted by a signal is repeated.
BrmResult WriteAll(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    // A return of 0 sets no errno, so it gets a fixed result; treating it as progress would loop
    // forever.
    if (written <= 0) return written < 0 ? cel_os_result_from_errno(errno) : vfileErrOutOfStorageSpace;
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return NO_ERROR;
}

}  // namespace

BrmResult cel_selection_text(cel_file* file, std::u16string* text) {
  xls_sheet_t* sheet = xls_get_active_sheet(file->workbook);
  if (sheet == nullptr) return generalErrInvalidParameter;
  int32_t first_column = 0, first_row = 0, last_column = 0, last_row = 0;
  sheet_get_normalized_sel(sheet, &first_column, &first_row, &last_column, &last_row);
  xls_orange used{};
  xls_sheet_dimensions(sheet, &used);
  // Cuts a whole-column selection down to the used rows: with used.last_row 9, rows 0 to 65535
  // give 10 lines. A selection wholly past the used area leaves last below first, so the loops
  // don't run and the text is empty with NO_ERROR.
  last_row = std::min<int32_t>(last_row, used.last_row);
  last_column = std::min<int32_t>(last_column, used.last_column);
  text->clear();
  std::u16string shown;
  for (int32_t row = first_row; row <= last_row; ++row) {
    for (int32_t column = first_column; column <= last_column; ++column) {
      if (column > first_column) text->push_back(u'\t');
      const BrmResult rc =
          cel_cell_display_text(file, sheet, static_cast<uint32_t>(column), static_cast<uint32_t>(row), &shown);
      // The rows built so far stay in text on this return.
      if (rc != NO_ERROR) return rc;
      text->append(shown);
    }
    text->push_back(u'\n');
  }
  return NO_ERROR;
}

BrmResult cel_write_selection_text(cel_file* file, const uint16_t* path) {
  std::string name;
  cel_os_append_utf8(path, &name);
  if (name.empty()) return generalErrInvalidParameter;
  std::u16string text;
  BrmResult rc = cel_selection_text(file, &text);
  if (rc != NO_ERROR) return rc;
  // Whatever is there goes first, a link as a link: the text never lands in a file someone else
  // placed or pointed at.
  if (::unlink(name.c_str()) != 0 && errno != ENOENT) return cel_os_result_from_errno(errno);
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return cel_os_result_from_errno(errno);
  rc = WriteAll(fd, reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
  // A failed close counts only when the writing succeeded, so the first error is the one reported.
  if (::close(fd) != 0 && rc == NO_ERROR) rc = cel_os_result_from_errno(errno);
  return rc;
}

BrmResult cel_read_text_file(const uint16_t* path, std::u16string* text) {
  std::string name;
  cel_os_append_utf8(path, &name);
  if (name.empty()) return generalErrInvalidParameter;
  const int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return cel_os_result_from_errno(errno);
  struct stat about {};
  BrmResult rc = ::fstat(fd, &about) != 0 ? cel_os_result_from_errno(errno) : NO_ERROR;
  // The checks use the open descriptor, so they describe the same file that is read below.
  if (rc == NO_ERROR && !S_ISREG(about.st_mode)) rc = generalErrInvalidParameter;
  if (rc == NO_ERROR && about.st_size > kLargestPastedText) rc = generalErrMemoryError;
  if (rc == NO_ERROR && about.st_size % 2 != 0) rc = generalErrUnknownError;
  if (rc == NO_ERROR) {
    text->assign(static_cast<size_t>(about.st_size) / 2, u'\0');
    char* bytes = reinterpret_cast<char*>(&(*text)[0]);
    size_t done = 0;
    const size_t size = static_cast<size_t>(about.st_size);
    while (rc == NO_ERROR && done < size) {
      const ssize_t got = ::read(fd, bytes + done, size - done);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) rc = cel_os_result_from_errno(errno);
      // After 7 of 10 bytes the text keeps 3 characters, the odd byte is dropped and the result
      // stays NO_ERROR.
      if (got == 0) text->resize(done / 2);  // the file shrank while read
      if (got <= 0) break;
      done += static_cast<size_t>(got);
    }
  }
  ::close(fd);
  return rc;
}
