// The word and presentation engines' working files: files named by the engine, kept by the host in
// its private working folder (IPlatformModelExtender::InitWorkingFile binds a VFile to a name there).
#pragma once

#include "platform/core/ResultCodes.h"

class IPlatformModelExtender;
class VFile;

// Joined working-file names (prefix and name) stay below this many bytes.
constexpr unsigned kWorkingFileNameLimit = 64;

// Binds the file to prefix followed by name and creates it empty (mode 0600, created exclusively,
// emptied when it was there already), leaving it closed. The joined name must be below 64 bytes and a
// plain file name (no '/', not "." or ".."), else generalErrInvalidParameter. A null prefix is "".
BrmResult CreateWorkingFile(IPlatformModelExtender* extender, VFile* file, const char* name, const char* prefix);

// Binds the file as CreateWorkingFile does, creates it first when create is set, and opens it
// read-write. A missing file is no error: the result is 0 and the file stays closed.
BrmResult OpenWorkingFile(IPlatformModelExtender* extender, VFile* file, const char* name, const char* prefix,
                          bool create);

// Closes the working file. With discard, the file is emptied and kept when the extender reuses working
// files, and deleted otherwise (a close error is returned before a delete error). A file that does not
// exist is left alone (0).
BrmResult CloseWorkingFile(IPlatformModelExtender* extender, VFile* file, bool discard);

// Cuts the file at its current position when that lies below its size. A null file gives 0.
BrmResult TruncateFile(VFile* file);
