// The names the save-as road proposes and the suffix it gives the chosen one.
#include <gtest/gtest.h>

#include <QString>

#include <set>

#include "framework/app/SaveAsNames.h"

namespace {

TEST(SaveAsNames, TheFirstFreeNumberUpToAHundred) {
  std::set<QString> existing;
  // Looks at the set by reference, so names inserted later count as taken.
  auto exists = [&](const QString& path) { return existing.count(path) != 0; };
  EXPECT_EQ("/docs/Book1.xls", firstFreeNumberedName("/docs/Book", "xls", exists));
  existing.insert("/docs/Book1.xlsx");
  EXPECT_EQ("/docs/Book2.xlsx", firstFreeNumberedName("/docs/Book", "xlsx", exists));
  for (int n = 1; n <= 100; ++n) existing.insert(QString("/docs/Book%1.xls").arg(n));
  // With all hundred names taken the last one is proposed although it exists, so the result is not
  // certain to be free.
  EXPECT_EQ("/docs/Book100.xls", firstFreeNumberedName("/docs/Book", "xls", exists));
}

TEST(SaveAsNames, TheDocumentsSuffixIsAppendedWhenTheChosenOneDiffers) {
  EXPECT_EQ("/d/report.xlsx", withDocumentSuffix("/d/report", "xlsx"));
  EXPECT_EQ("/d/report.xls.xlsx", withDocumentSuffix("/d/report.xls", "xlsx"));
  // The comparison heeds letter case: "XLS" is not "xls", so the suffix is added again.
  EXPECT_EQ("/d/report.XLS.xls", withDocumentSuffix("/d/report.XLS", "xls"));
  EXPECT_EQ("/d/report.xls", withDocumentSuffix("/d/report.xls", "xls"));
}

}  // namespace
