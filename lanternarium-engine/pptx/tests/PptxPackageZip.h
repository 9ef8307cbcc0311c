// A fixture package opened with the zip reader (name index built), as the model holds its package.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "lanternarium-engine/pptx/files/ZipInfo.h"
#include "package/zip/Unzip.h"
#include "platform/core/VFile.h"

namespace lanternarium::pptx_test {

struct OpenedPackage {
  VFile file;
  BrmZip::zlib_vfile_opaque_data_s binding{};
  BrmZip::zlib_filefunc_def_s table{};
  BrmZip::unzFile zip = nullptr;

  explicit OpenedPackage(const std::string& path) {
    EXPECT_EQ(file.Init(path.c_str()), NO_ERROR);
    InitZipInfo(&file, &binding, &table);
    zip = BrmZip::unzOpen2("vfile:", &table);
    EXPECT_NE(zip, nullptr) << path;
    if (zip != nullptr) EXPECT_EQ(BrmZip::unzEnableOptimizedFileLookup(zip), BrmZip::kZipOk);
  }
  ~OpenedPackage() {
    if (zip != nullptr) BrmZip::unzClose(zip);
    file.Close();
  }
  OpenedPackage(const OpenedPackage&) = delete;
  OpenedPackage& operator=(const OpenedPackage&) = delete;
};

}  // namespace lanternarium::pptx_test
