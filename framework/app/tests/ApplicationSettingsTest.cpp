/*
 * Checks the settings object against the raw store beneath it. Values are changed through
 * DApplicationSettings and looked up in QSettings, or written to QSettings and read back through
 * the settings object. Most tests concern the recent-documents ring: a maximum, a count and a head
 * index kept beside an array of slots. The head is the slot the next path goes into, and the
 * newest entry lies just before it. The tests share one store, so the fixture empties it before
 * each of them.
 */
#include <gtest/gtest.h>

#include <QSettings>
#include <QSignalSpy>

#include "framework/app/DApplicationSettings.h"
#include "framework/tests/support/FrameworkTestSupport.h"

namespace {

class ApplicationSettingsTest : public ::testing::Test {
 protected:
  // The application object comes first because a QSettings made without arguments takes its
  // organisation and program names from it.
  void SetUp() override {
    officina::test::FrameworkApplication();
    officina::test::ClearFrameworkSettings();
    settings = DApplicationSettings::instance();
  }

  QStringList list() const {
    QStringList entries;
    for (int n = 0; n < settings->recentDocsCount(); ++n) {
      entries.append(settings->recentDocument(n));
    }
    return entries;
  }

  // Goes past the settings object to one slot of the stored array, so that a test can tell where
  // an entry lies and not only in which order it is listed. A slot without a path gives an empty
  // string.
  QString storedSlot(int slot) const {
    QSettings store;
    store.beginReadArray("RecentDocuments");
    store.setArrayIndex(slot);
    QString path = store.value("FilePath").toString();
    store.endArray();
    return path;
  }

  void addAll(const QStringList& paths) {
    for (const QString& path : paths) {
      settings->addRecentDocument(path);
    }
  }

  DApplicationSettings* settings = nullptr;
};

// An unset number reads as 0, so only contains() tells it from a stored 0.
TEST_F(ApplicationSettingsTest, WithNothingStoredTheRingIsEmpty) {
  EXPECT_EQ(settings->recentDocsCount(), 0);
  EXPECT_EQ(settings->recentDocsMaxCount(), 7);
  EXPECT_EQ(settings->recentDocsHeadIndex(), 0);
  EXPECT_EQ(settings->commonInt("NewFileType"), 0);
  EXPECT_EQ(settings->currentDirectory(), "");
  EXPECT_EQ(settings->recentDocument(0), "");
  EXPECT_FALSE(settings->contains("ZoomLevel"));
  EXPECT_EQ(settings->value("ZoomLevel"), 0);
}

TEST_F(ApplicationSettingsTest, ValuesLandInTheirScopes) {
  settings->setValue("ZoomLevel", 150);
  settings->setCommonInt("NewFileType", 1);
  settings->setCurrentDirectory("/home/user/Docs");
  EXPECT_TRUE(settings->contains("ZoomLevel"));
  EXPECT_EQ(QSettings().value("ZoomLevel").toInt(), 150);
  EXPECT_EQ(QSettings("Bramvel", "Officina").value("NewFileType").toInt(), 1);
  EXPECT_FALSE(QSettings().contains("NewFileType")) << "the format for new documents is the suite's";
  EXPECT_EQ(settings->currentDirectory(), "/home/user/Docs");
  // Text that is no number is expected to read as 0, just as a missing value does.
  QSettings().setValue("ZoomLevel", "not a number");
  EXPECT_EQ(settings->value("ZoomLevel"), 0);
}

// The ring's layout after each sequence: entries newest first, head and count, and the slots.
TEST_F(ApplicationSettingsTest, RingLayoutCases) {
  // The head shows how many slots were used, not how many entries there are. For {"a", "a"} the
  // first add fills slot 0, the second removes that entry but leaves the head at 1, writes slot 1
  // and ends with head 2 and one entry.
  struct Case {
    const char* what;
    int max;
    QStringList adds;
    QStringList entries;
    int head;
  } cases[] = {
      {"eight paths in seven slots drop the first", 7, {"1", "2", "3", "4", "5", "6", "7", "8"},
       {"8", "7", "6", "5", "4", "3", "2"}, 1},
      {"a listed path moves to the top", 7, {"a", "b", "c", "d", "e", "b"}, {"b", "e", "d", "c", "a"}, 6},
      {"the only path again", 7, {"a", "a"}, {"a"}, 2},
      {"letter case makes another path", 7, {"a.xls", "A.xls"}, {"A.xls", "a.xls"}, 2},
      {"a ring of three", 3, {"1", "2", "3", "4", "5"}, {"5", "4", "3"}, 2},
      {"a ring of one", 1, {"1", "2", "2"}, {"2"}, 0},
      {"a full ring and a listed path", 3, {"1", "2", "3", "4", "2"}, {"2", "4", "3"}, 2},
  };
  for (const Case& c : cases) {
    officina::test::ClearFrameworkSettings();
    // The maximum is set before the adds because the slot numbers wrap round at it.
    settings->setRecentDocsMaxCount(c.max);
    addAll(c.adds);
    EXPECT_EQ(list(), c.entries) << c.what;
    EXPECT_EQ(settings->recentDocsHeadIndex(), c.head) << c.what;
    EXPECT_EQ(settings->recentDocsCount(), c.entries.size()) << c.what;
    for (int n = 0; n < c.entries.size(); ++n) {
      // Entry n lies n + 1 slots before the head. In C++ the remainder of a negative number is
      // negative, hence the second addition of the maximum: head 1, entry 1 and maximum 7 give -1,
      // then 6, the slot that holds "7" in the first case.
      EXPECT_EQ(storedSlot(((c.head - 1 - n) % c.max + c.max) % c.max), c.entries[n]) << c.what << " entry " << n;
    }
  }
}

TEST_F(ApplicationSettingsTest, AListedPathTakesTheOldHeadSlot) {
  addAll({"e4", "e3", "e2", "e1", "e0"});  // entry 3 is "e3", in slot 1
  ASSERT_EQ(settings->recentDocsHeadIndex(), 5);
  // Taking out "e3" moves the older "e4" from slot 0 to slot 1. The head stays at 5 meanwhile, so
  // "e3" is written to slot 5 and the head goes on to 6.
  settings->addRecentDocument("e3");
  EXPECT_EQ(list(), (QStringList{"e3", "e0", "e1", "e2", "e4"}));
  EXPECT_EQ(storedSlot(5), "e3");
  EXPECT_EQ(settings->recentDocsHeadIndex(), 6);
  EXPECT_EQ(settings->recentDocsCount(), 5);
}

TEST_F(ApplicationSettingsTest, ClearingEmptiesEverySlotAndAnnouncesIt) {
  QSignalSpy changes(settings, &DApplicationSettings::recentDocumentsChangedSignal);
  addAll({"a", "b", "c"});
  EXPECT_EQ(changes.count(), 3);
  settings->clearRecentDocuments();
  EXPECT_EQ(changes.count(), 4);
  EXPECT_EQ(settings->recentDocsCount(), 0);
  EXPECT_EQ(settings->recentDocsHeadIndex(), 0);
  QSettings store;
  store.beginReadArray("RecentDocuments");
  for (int slot = 0; slot < 7; ++slot) {
    store.setArrayIndex(slot);
    // Asks for the key itself, since an empty path left in a slot would read the same as no path.
    EXPECT_FALSE(store.contains("FilePath")) << slot;
  }
  store.endArray();
  settings->clearRecentDocuments();
  EXPECT_EQ(changes.count(), 5) << "also when the list was empty";
}

TEST_F(ApplicationSettingsTest, EntriesBeyondTheCountAreEmpty) {
  addAll({"a", "b"});
  // 0xFFFFFFFF is -1 as an unsigned number, so a signed comparison with the count alone would let
  // it through.
  for (unsigned int n : {2u, 3u, 7u, 100u, 0xFFFFFFFFu}) {
    EXPECT_EQ(settings->recentDocument(n), "") << n;
  }
  // A path that is not listed gives the count, here 2, which is one past the last valid entry.
  EXPECT_EQ(settings->indexOfRecentDocument("zzz"), 2);
  EXPECT_EQ(settings->indexOfRecentDocument("a"), 1);
}

TEST_F(ApplicationSettingsTest, RemovalRefusesEntriesOutsideTheList) {
  addAll({"a", "b", "c"});
  for (int n : {-1, 3, 4}) {
    EXPECT_FALSE(settings->removeRecentDocument(n)) << n;
  }
  EXPECT_EQ(list(), (QStringList{"c", "b", "a"}));
  officina::test::ClearFrameworkSettings();
  EXPECT_FALSE(settings->removeRecentDocument(0)) << "an empty list stores no count of -1";
  EXPECT_EQ(settings->recentDocsCount(), 0);
  EXPECT_FALSE(QSettings().contains("RecentDocsCount"));
  addAll({"a", "b", "c"});
  EXPECT_TRUE(settings->removeRecentDocument(1));
  EXPECT_EQ(list(), (QStringList{"c", "a"}));
}

// A damaged store cannot push the ring outside itself.
TEST_F(ApplicationSettingsTest, StoredRingValuesAreClamped) {
  // The maximum is held between 1 and 100, the count between 0 and the maximum, and the head
  // between 0 and the maximum less 1. So a stored 3, 9, 3 reads as 3, 3, 2. Text reads as 0, which
  // for the maximum then becomes 1.
  struct Case {
    QVariant max, count, head;
    int expectMax, expectCount, expectHead;
  } cases[] = {
      {0, 0, 0, 1, 0, 0},
      {-5, 3, 2, 1, 1, 0},
      {3, 9, 3, 3, 3, 2},
      {3, -2, -1, 3, 0, 0},
      {"x", "y", "z", 0 + 1, 0, 0},
      {100000, 2, 99999, 100, 2, 99},
      {QVariant(), 4294967295u, 4294967295u, 7, 0, 0},
  };
  for (const Case& c : cases) {
    QSettings store;
    store.setValue("RecentDocsMaxCount", c.max);
    store.setValue("RecentDocsCount", c.count);
    store.setValue("RecentDocsHeadIndex", c.head);
    // A missing maximum gives the default of 7, unlike an unreadable one, so the key has to be
    // gone and not merely hold an invalid value.
    if (!c.max.isValid()) {
      store.remove("RecentDocsMaxCount");
    }
    store.sync();
    EXPECT_EQ(settings->recentDocsMaxCount(), c.expectMax) << c.max.toString().toStdString();
    EXPECT_EQ(settings->recentDocsCount(), c.expectCount) << c.count.toString().toStdString();
    EXPECT_EQ(settings->recentDocsHeadIndex(), c.expectHead) << c.head.toString().toStdString();
    // The ring must also stay usable: an add starting from the damaged values has to land as the
    // newest entry.
    settings->addRecentDocument("/after/damage");
    EXPECT_EQ(settings->recentDocument(0), "/after/damage");
    EXPECT_LE(settings->recentDocsCount(), settings->recentDocsMaxCount());
  }
}

}  // namespace
