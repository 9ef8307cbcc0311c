// Opening and closing an Office Open XML workbook: the package over the document stream (or over
// the decryption layer of an encrypted package), the driver tables and the cached model.
#pragma once

#include <cstdint>

#include "cellarium-engine/model/XlsDispatch.h"

struct xls_locale;

BrmResult cel_xlx_open(const xls_pool* pool, const xls_locale* locale, cel_xlx_file_t** out);
// A new workbook of three empty worksheets over a pool without a document; its first save writes
// the whole package.
BrmResult cel_xlx_create(const xls_pool* pool, const xls_locale* locale, cel_xlx_file_t** out);
// password (UTF-16) may be null: the format's default password is tried.
BrmResult cel_xlx_open_with_passwd(const xls_pool* pool, const xls_locale* locale, const uint16_t* password,
                                   cel_xlx_file_t** out);
