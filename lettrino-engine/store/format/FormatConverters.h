// Expanded property records into format objects: filled from one record, or one more record merged
// into a format that already holds others (the attributes that differ become indeterminate).
#pragma once

#include "lettrino-engine/store/format/DCharFormat.h"
#include "lettrino-engine/store/format/DParaFormat.h"
#include "lettrino-engine/store/format/DSectionFormat.h"
#include "lettrino-engine/store/format/IStyleInfoProvider.h"
#include "lettrino-engine/store/sprm/SprmRecords.h"

namespace lettrino {

// The style provider may be null.
BrmResult ConvertChpToCharFormat(const wdSmallCHP* chp, DCharFormat* format, bool merge,
                                 IStyleInfoProvider* styleProvider);
BrmResult ConvertPapToParaFormat(const wdSmallPAP* pap, DParaFormat* format, bool merge,
                                 IStyleInfoProvider* styleProvider);
BrmResult ConvertSepToSectionFormat(const wdSmallSEP* sep, DSectionFormat* format, bool merge);

}  // namespace lettrino
