#include <gtest/gtest.h>

#include "cellarium-engine/os/CelConfig.h"
#include "cellarium-engine/os/OsMemory.h"
#include "cellarium-engine/os/OsTempFile.h"
#include "platform/core/VFile.h"

namespace {

TEST(OsMemory, MeasuresFromMeminfoText) {
  EXPECT_EQ((1000u + 200u + 3000u) * 1024ull,
            linux_available_mem_from_text("MemTotal: 99 kB\nMemFree:  1000 kB\nBuffers: 200 kB\nCached:   3000 kB\nSwapCached: 5 kB\n"));
  EXPECT_EQ(0u, linux_available_mem_from_text("Buffers: 200 kB\n"));
  // More than 4 GiB stays exact in 64 bits.
  EXPECT_EQ(8ull * 1024 * 1024 * 1024, linux_available_mem_from_text("MemFree: 8388608 kB\n"));
  EXPECT_EQ(UINT64_MAX, linux_available_mem_from_text("MemFree: 99999999999999999999999 kB\n"));
  EXPECT_GT(linux_available_mem(), 0u);
  brm_mem mem;
  ASSERT_EQ(NO_ERROR, cel_os_get_mem(&mem));
  void* p = mem.alloc(mem.context, 10);
  ASSERT_NE(nullptr, p);
  p = mem.realloc(mem.context, p, 100);
  mem.free(mem.context, p);
  EXPECT_GT(mem.available(mem.context), 0u);
}

TEST(OsTempFile, NamesFromDirectoryNumberAndSuffix) {
  const uint16_t dir[] = {'/', 'v', 'a', 'r', '/', 't', 'm', 'p', 0};
  const uint16_t suffix[] = {'j', 'o', 'u', 'r', 'n', 'a', 'l', 0};
  char path[4097];
  ASSERT_EQ(NO_ERROR, cel_os_name_temp_file(dir, 0x1A2B, suffix, path, sizeof path));
  EXPECT_STREQ("/var/tmp/1a2b_journal", path);
  const uint16_t wide[] = {'/', 0xE9, 0x20AC, 0xD83D, 0xDE00, 0};
  ASSERT_EQ(NO_ERROR, cel_os_name_temp_file(wide, 0, suffix, path, sizeof path));
  EXPECT_STREQ("/\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80/0_journal", path);
  VFile file;
  ASSERT_EQ(NO_ERROR, cel_os_name_temp_file(dir, 0x1A2B, suffix, &file));
  char full[4097], leaf[4097];
  ASSERT_EQ(NO_ERROR, file.GetFileInfo(full, leaf));
  EXPECT_STREQ("/var/tmp/1a2b_journal", full);
  EXPECT_STREQ("1a2b_journal", leaf);
  char tiny[8];
  EXPECT_EQ(generalErrBufferTooSmall, cel_os_name_temp_file(dir, 1, suffix, tiny, sizeof tiny));
}

TEST(CelConfig, OptionsReadOffWithoutActiveConfiguration) {
  cel_file_configuration* config = nullptr;
  ASSERT_EQ(NO_ERROR, cel_config_get_new_configuration(&config));
  EXPECT_FALSE(cel_config_get_boolean_configuration_option(CEL_CONFIG_SWAP_CELLS));
  {
    cel_active_configuration_scope active(config);
    EXPECT_FALSE(cel_config_get_boolean_configuration_option(CEL_CONFIG_SELECTION_FILL));
    EXPECT_TRUE(cel_config_get_boolean_configuration_option(CEL_CONFIG_SWAP_CELLS));
    EXPECT_FALSE(cel_config_get_boolean_configuration_option(CEL_CONFIG_ABSOLUTE_VIEW_OFFSETS));
    EXPECT_FALSE(cel_config_get_boolean_configuration_option(static_cast<cel_configuration_types>(4)));
    EXPECT_EQ(NO_ERROR, cel_config_set_boolean_configuration_option(config, CEL_CONFIG_SWAP_CELLS, false));
    EXPECT_FALSE(cel_config_get_boolean_configuration_option(CEL_CONFIG_SWAP_CELLS));
  }
  EXPECT_EQ(nullptr, cel_config_get_active_configuration());
  EXPECT_EQ(generalErrInvalidParameter,
            cel_config_set_boolean_configuration_option(config, static_cast<cel_configuration_types>(0), true));
  EXPECT_EQ(generalErrNULLPointer, cel_config_set_boolean_configuration_option(nullptr, CEL_CONFIG_SWAP_CELLS, true));
  cel_config_set_active_configuration(config);
  cel_config_release_configuration(&config);
  EXPECT_EQ(nullptr, config);
  EXPECT_EQ(nullptr, cel_config_get_active_configuration());
}

}  // namespace
