/*
 * Drives MakeHandle and ReleaseHandle with stub callbacks in place of the engine's calls,
 * repeating one set of checks for each record type listed. A new record goes to the first callback
 * to be filled, and to the second if filling fails. Releasing hands the record to a callback and
 * nulls the caller's variable. Counters captured by reference show how often the undo and release
 * callbacks ran.
 */
#include "lettrino-engine/interface/LtnHandles.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using lettrino::MakeHandle;
using lettrino::ReleaseHandle;

// Every record kind goes through the same two templates; a made object stands for what the engine
// fills in.
template <typename Record>
void CheckRecord() {
  // A made-up address that the test compares but does not dereference.
  auto* engine = reinterpret_cast<lettrino::DLTNEngineBase*>(0x1000);
  int undone = 0;
  int released = 0;

  // Starts non-null so that the null check below proves MakeHandle cleared it.
  Record* failed = reinterpret_cast<Record*>(0x1);
  EXPECT_EQ(0x07370A01u, MakeHandle(
                             engine, &failed,
                             [](Record* record) {
                               EXPECT_NE(nullptr, record->engine);
                               return ltn_result{0x07370A01};
                             },
                             [&](Record*) { ++undone; }));
  EXPECT_EQ(nullptr, failed) << "a failed get leaves the variable null";
  EXPECT_EQ(1, undone);

  Record* made = nullptr;
  // Filling succeeds only if the variable already points at the record, so MakeHandle must store
  // the pointer before it calls back.
  ASSERT_EQ(NO_ERROR, MakeHandle(
                          engine, &made, [&](Record* record) { return record == made ? NO_ERROR : 0x1u; },
                          [&](Record*) { ++undone; }));
  ASSERT_NE(nullptr, made);
  EXPECT_EQ(engine, made->engine);
  EXPECT_EQ(1, undone);

  auto release = [&](Record* record) {
    ++released;
    return ltn_result{NO_ERROR};
  };
  EXPECT_EQ(NO_ERROR, ReleaseHandle(&made, release));
  EXPECT_EQ(nullptr, made);
  // The variable is null by now, so the callback must not run again and released stays at 1.
  EXPECT_EQ(NO_ERROR, ReleaseHandle(&made, release)) << "a second release does nothing";
  EXPECT_EQ(NO_ERROR, ReleaseHandle(static_cast<Record**>(nullptr), release));
  EXPECT_EQ(1, released);
}

TEST(Handles, MakeAndReleaseEveryRecord) {
  CheckRecord<ltn_pagination>();
  CheckRecord<ltn_char_format>();
  CheckRecord<ltn_para_format>();
  CheckRecord<ltn_list_manager>();
  CheckRecord<ltn_list_format>();
  CheckRecord<ltn_prefs>();
}

TEST(Handles, ReleaseAnswersWhatTheEngineSays) {
  ltn_pagination* pagination = nullptr;
  ASSERT_EQ(NO_ERROR, MakeHandle(
                          nullptr, &pagination, [](ltn_pagination*) { return ltn_result{NO_ERROR}; },
                          [](ltn_pagination*) {}));
  EXPECT_EQ(0x07370906u, ReleaseHandle(&pagination, [](ltn_pagination*) { return ltn_result{0x07370906}; }));
  EXPECT_EQ(nullptr, pagination) << "freed and cleared in any case";
}

TEST(Handles, FormatRecordsStartOwned) {
  ltn_char_format* format = nullptr;
  ASSERT_EQ(NO_ERROR, MakeHandle(
                          nullptr, &format, [](ltn_char_format* record) { return ltn_result{NO_ERROR}; },
                          [](ltn_char_format*) {}));
  // The callback sets nothing, so both values must come from making the record.
  EXPECT_FALSE(format->notOwned);
  EXPECT_EQ(nullptr, format->format);
  ReleaseHandle(&format, [](ltn_char_format*) { return ltn_result{NO_ERROR}; });
}

}  // namespace
