// The tokenizer's read callback over the current entry of an open unzip handle.
#pragma once

// context is the unzip handle (BrmZip::unzFile) with an entry opened for reading; a negative read is
// the translated zip error, data that does not inflate zipErrBadZipFile.
unsigned ZipXMLCallback(void* zip, unsigned maximum, char* buffer, unsigned* count);
