// The built-in new presentations, compiled from new.ppt and new.pptx beside this header (made by
// make_templates.py): one empty 4:3 title slide each.
#pragma once

#include <cstddef>

namespace lanternarium {

extern const unsigned char kBinaryTemplate[];
extern const size_t kBinaryTemplateSize;
extern const unsigned char kPackageTemplate[];
extern const size_t kPackageTemplateSize;

}  // namespace lanternarium
