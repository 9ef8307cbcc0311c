/*
 * Tests the memory measure and callbacks, the two page functions, the naming of working files and
 * the boolean configuration options. The page tests map an area of their own, so that they can
 * check what happens to the pages around a block as well as inside it. Huge page advice leaves the
 * contents alone and is read back from /proc/self/smaps, while released pages are recognised by
 * reading as zeros.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cellarium-engine/os/CelConfig.h"
#include "cellarium-engine/os/OsMemory.h"
#include "cellarium-engine/os/OsTempFile.h"
#include "platform/core/VFile.h"

namespace {

// The sum is 4200 kB, or 4,300,800 bytes. MemTotal must not count, and SwapCached must not be
// taken for Cached, which would add 5 kB.
TEST(OsMemory, MeasuresFromMeminfoText) {
  EXPECT_EQ((1000u + 200u + 3000u) * 1024ull,
            linux_available_mem_from_text("MemTotal: 99 kB\nMemFree:  1000 kB\nBuffers: 200 kB\nCached:   3000 kB\nSwapCached: 5 kB\n"));
  // Without MemFree the result is 0 even though Buffers is present.
  EXPECT_EQ(0u, linux_available_mem_from_text("Buffers: 200 kB\n"));
  // More than 4 GiB stays exact in 64 bits.
  EXPECT_EQ(8ull * 1024 * 1024 * 1024, linux_available_mem_from_text("MemFree: 8388608 kB\n"));
  // A number too large for 64 bits saturates instead of wrapping to a small amount.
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

// The stretches of [from, to) the kernel marks for huge pages ("hg" among the mapping's VmFlags in
// /proc/self/smaps), as offsets from `from`.
std::vector<std::pair<uintptr_t, uintptr_t>> HugePageAdvised(uintptr_t from, uintptr_t to) {
  std::vector<std::pair<uintptr_t, uintptr_t>> advised;
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  uintptr_t start = 0, end = 0;
  while (std::getline(smaps, line)) {
    uintptr_t a = 0, b = 0;
    char dash = 0;
    std::istringstream range(line);
    // A mapping's first line starts "from-to" in hex and has a space before any colon, while a
    // field line has its colon first. The dash is tested because a field name can begin with a hex
    // digit, such as the A of AnonHugePages.
    if (range >> std::hex >> a >> dash >> b && dash == '-' && line.find(':') > line.find(' ')) {
      start = a;
      end = b;
      continue;
    }
    // The VmFlags line follows the first line of its mapping, so start and end are that mapping's
    // bounds. Mappings that do not overlap [from, to) are skipped.
    if (line.rfind("VmFlags:", 0) != 0 || end <= from || start >= to) continue;
    // Eight characters drop "VmFlags:", and the added spaces let "hg" match as a whole word at
    // either end of the list.
    if ((" " + line.substr(8) + " ").find(" hg ") == std::string::npos) continue;
    // Clipped to the range, because the kernel may list the area together with adjoining memory as
    // one mapping.
    advised.emplace_back((start < from ? from : start) - from, (end > to ? to : end) - from);
  }
  return advised;
}

TEST(OsMemory, HugePageAdviceCoversOnlyTheBlocksOwnWholePages) {
  if (!std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled").good()) {
    GTEST_SKIP() << "this kernel has no transparent huge pages";
  }
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  constexpr uintptr_t kMB = uintptr_t{1} << 20;
  constexpr size_t kArea = 16 * kMB;
  // One mapping of our own stands in for the allocator's memory, so that its neighbours are known.
  void* area = mmap(nullptr, kArea, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(MAP_FAILED, area);
  const uintptr_t base = reinterpret_cast<uintptr_t>(area);
  struct Case {
    const char* what;
    uintptr_t offset;
    size_t size;
    std::vector<std::pair<uintptr_t, uintptr_t>> advised;  // offsets from the area's start
  };
  // With 4 KB pages the second block runs from 100 to 5 MB + 100, so its whole pages span 4096 to
  // 5 MB. The third is one byte short of 2 MB and gets no advice.
  const Case cases[] = {
      {"page-aligned block", 4 * kMB, 4 * kMB, {{4 * kMB, 8 * kMB}}},
      {"block inside pages: only its whole pages", 100, 5 * kMB, {{page, (100 + 5 * kMB) / page * page}}},
      {"below one huge page", kMB, 2 * kMB - 1, {}},
      {"no block", 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh mapping in the same place forgets the previous case's advice.
    ASSERT_EQ(area, mmap(area, kArea, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0));
    cel_os_advise_huge_pages(c.size == 0 ? nullptr : reinterpret_cast<void*>(base + c.offset), c.size);
    // The kernel splits a mapping where its flags change, so the advised stretch shows up with its
    // exact bounds.
    EXPECT_EQ(c.advised, HugePageAdvised(base, base + kArea));
  }
  munmap(area, kArea);
}

TEST(OsMemory, ReleasingPagesZeroesOnlyTheBlocksOwnWholePages) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t area_size = 4 * page;
  struct Case {
    const char* what;
    size_t offset;
    size_t size;
    size_t zero_from, zero_to;  // the stretch that reads as zeros afterwards
  };
  // The first block covers bytes 100 to 3 pages + 100, which holds only pages 1 and 2 whole. Equal
  // bounds, as in the last two cases, mean that nothing may turn to zero.
  const Case cases[] = {
      {"block inside pages: only its whole pages", 100, 3 * page, page, 3 * page},
      {"page-aligned block", page, 2 * page, page, 3 * page},
      {"within one page", 10, page - 20, 0, 0},
      {"no block", 0, 0, 0, 0},
  };
  void* area = mmap(nullptr, area_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(MAP_FAILED, area);
  auto* bytes = static_cast<unsigned char*>(area);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Filled anew for each case, since the previous one left zeros behind.
    std::memset(bytes, 0xAB, area_size);
    cel_os_release_pages(c.size == 0 ? nullptr : bytes + c.offset, c.size);
    // Mismatches are counted so that a failure gives one report and not one for every byte.
    size_t wrong = 0;
    for (size_t i = 0; i < area_size; ++i) {
      const bool zero = i >= c.zero_from && i < c.zero_to;
      if (bytes[i] != (zero ? 0 : 0xAB)) ++wrong;
    }
    EXPECT_EQ(0u, wrong);
  }
  munmap(area, area_size);
}

TEST(OsTempFile, NamesFromDirectoryNumberAndSuffix) {
  const uint16_t dir[] = {'/', 'v', 'a', 'r', '/', 't', 'm', 'p', 0};
  const uint16_t suffix[] = {'j', 'o', 'u', 'r', 'n', 'a', 'l', 0};
  char path[4097];
  ASSERT_EQ(NO_ERROR, cel_os_name_temp_file(dir, 0x1A2B, suffix, path, sizeof path));
  EXPECT_STREQ("/var/tmp/1a2b_journal", path);
  // One character each of two, three and four UTF-8 bytes, the last from a surrogate pair; the
  // number 0 must still give a digit.
  const uint16_t wide[] = {'/', 0xE9, 0x20AC, 0xD83D, 0xDE00, 0};
  ASSERT_EQ(NO_ERROR, cel_os_name_temp_file(wide, 0, suffix, path, sizeof path));
  EXPECT_STREQ("/\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80/0_journal", path);
  VFile file;
  ASSERT_EQ(NO_ERROR, cel_os_name_temp_file(dir, 0x1A2B, suffix, &file));
  char full[4097], leaf[4097];
  ASSERT_EQ(NO_ERROR, file.GetFileInfo(full, leaf));
  EXPECT_STREQ("/var/tmp/1a2b_journal", full);
  EXPECT_STREQ("1a2b_journal", leaf);
  // "/var/tmp/1_journal" needs 19 bytes with its terminator.
  char tiny[8];
  EXPECT_EQ(generalErrBufferTooSmall, cel_os_name_temp_file(dir, 1, suffix, tiny, sizeof tiny));
}

TEST(CelConfig, OptionsReadOffWithoutActiveConfiguration) {
  cel_file_configuration* config = nullptr;
  ASSERT_EQ(NO_ERROR, cel_config_get_new_configuration(&config));
  // Reads false only because no configuration is active: the same option is true in the new
  // configuration below.
  EXPECT_FALSE(cel_config_get_boolean_configuration_option(CEL_CONFIG_SWAP_CELLS));
  {
    // The configuration is active until the closing brace; the check after the block expects none.
    cel_active_configuration_scope active(config);
    EXPECT_FALSE(cel_config_get_boolean_configuration_option(CEL_CONFIG_SELECTION_FILL));
    EXPECT_TRUE(cel_config_get_boolean_configuration_option(CEL_CONFIG_SWAP_CELLS));
    EXPECT_FALSE(cel_config_get_boolean_configuration_option(CEL_CONFIG_ABSOLUTE_VIEW_OFFSETS));
    EXPECT_FALSE(cel_config_get_boolean_configuration_option(static_cast<cel_configuration_types>(4)));
    // Changing the configuration while it is active shows in the very next read.
    EXPECT_EQ(NO_ERROR, cel_config_set_boolean_configuration_option(config, CEL_CONFIG_SWAP_CELLS, false));
    EXPECT_FALSE(cel_config_get_boolean_configuration_option(CEL_CONFIG_SWAP_CELLS));
  }
  EXPECT_EQ(nullptr, cel_config_get_active_configuration());
  EXPECT_EQ(generalErrInvalidParameter,
            cel_config_set_boolean_configuration_option(config, static_cast<cel_configuration_types>(0), true));
  EXPECT_EQ(generalErrNULLPointer, cel_config_set_boolean_configuration_option(nullptr, CEL_CONFIG_SWAP_CELLS, true));
  cel_config_set_active_configuration(config);
  // Releasing the active configuration must also clear the active pointer, which would otherwise
  // be left dangling.
  cel_config_release_configuration(&config);
  EXPECT_EQ(nullptr, config);
  EXPECT_EQ(nullptr, cel_config_get_active_configuration());
}

}  // namespace
