// Switching the decryption layer of an opening workbook's stream stack on, before the globals are
// read, so that every record after FILEPASS reads in plain text.
#pragma once

#include "cellarium-engine/io/XlsPool.h"

// The first FILEPASS announces an encryption other than plain RC4.
constexpr BrmResult kXlsErrUnsupportedEncryption = 0x07371737;

// Looks for a FILEPASS right after the globals' BOF of top. None: 0 with *encrypted 0. Otherwise the
// password (null for the format's default one) is checked and the stream decrypted into the layer's
// working file: 0 with *encrypted 1, sdmErrFilePasswordWrong, kXlsErrUnsupportedEncryption, or the
// code of a damaged record or a failed read.
BrmResult xls_open_start_decryption(const xls_pool* pool, brm_io* top, const uint16_t* password, int* encrypted);
