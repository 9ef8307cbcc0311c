/*
 * Drives the osso layer as a program would: initialise a context, register a MIME callback, let
 * requests arrive, then deinitialise. The refusal switches force the failure results, and queued
 * requests reach the callback only from the Qt event loop. Also covered are the conversion of
 * command-line arguments to URIs and the behaviour without a session bus.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <QCoreApplication>
#include <QTest>

#include <string>
#include <vector>

#include "framework/device/OssoStandIn.h"
#include "framework/device/libosso.h"
#include "framework/tests/support/FrameworkTestSupport.h"

namespace {

// One entry for each callback call, holding that call's URIs. Its address is the data pointer
// given at registration, so it must outlive the registration.
struct Requests {
  std::vector<std::vector<std::string>> received;
};

void recordRequest(void* data, int argc, char** argv) {
  // Copies the strings, so the record does not depend on argv after the callback returns.
  std::vector<std::string> uris(argv, argv + argc);
  static_cast<Requests*>(data)->received.push_back(uris);
}

class OssoStandInTest : public ::testing::Test {
 protected:
  void SetUp() override { officina::test::FrameworkApplication(); }
  void TearDown() override {
    // The switches take no context and so outlast any one of them. Resetting them here keeps a
    // test that stops early from making later ones fail.
    ossoStandInRefuseInitialise(false);
    ossoStandInRefuseMimeRegistration(false);
  }
};

TEST_F(OssoStandInTest, InitialisationAndRegistrationCanBeRefused) {
  EXPECT_EQ(osso_initialize(nullptr, "1.0.0", 1, nullptr), nullptr);
  ossoStandInRefuseInitialise(true);
  EXPECT_EQ(osso_initialize("com.bramvel.test", "1.0.0", 1, nullptr), nullptr);
  ossoStandInRefuseInitialise(false);
  osso_context_t* osso = osso_initialize("com.bramvel.test", "1.0.0", 1, nullptr);
  ASSERT_NE(osso, nullptr);
  Requests requests;
  ossoStandInRefuseMimeRegistration(true);
  // A refusal by the platform gives OSSO_ERROR, whereas a null callback or context gives
  // OSSO_INVALID. The same context can register after both failures.
  EXPECT_EQ(osso_mime_set_cb(osso, recordRequest, &requests), OSSO_ERROR);
  ossoStandInRefuseMimeRegistration(false);
  EXPECT_EQ(osso_mime_set_cb(osso, nullptr, &requests), OSSO_INVALID);
  EXPECT_EQ(osso_mime_set_cb(osso, recordRequest, &requests), OSSO_OK);
  EXPECT_EQ(osso_mime_unset_cb(osso), OSSO_OK);
  EXPECT_EQ(osso_mime_unset_cb(nullptr), OSSO_INVALID);
  osso_deinitialize(osso);
}

TEST_F(OssoStandInTest, AQueuedRequestArrivesOnceTheLoopRuns) {
  osso_context_t* osso = osso_initialize("com.bramvel.test", "1.0.0", 1, nullptr);
  ASSERT_NE(osso, nullptr);
  Requests requests;
  ASSERT_EQ(osso_mime_set_cb(osso, recordRequest, &requests), OSSO_OK);
  ossoStandInQueueMimeOpen(osso, {"file:///a.xls", "file:///b.xls"});
  EXPECT_TRUE(requests.received.empty()) << "nothing arrives before the event loop runs";
  QCoreApplication::processEvents();
  ASSERT_EQ(requests.received.size(), 1u);
  EXPECT_EQ(requests.received[0], (std::vector<std::string>{"file:///a.xls", "file:///b.xls"}));

  ossoStandInQueueMimeOpen(osso, {"file:///c.xls"});
  // Deinitialising with a request still queued must drop it; otherwise the next loop run would
  // call back for a context that is gone.
  osso_deinitialize(osso);
  QCoreApplication::processEvents();
  EXPECT_EQ(requests.received.size(), 1u) << "a request still queued goes with its context";
}

TEST_F(OssoStandInTest, CommandLineArgumentsBecomeFileUris) {
  std::vector<char> folder(4096);
  ASSERT_NE(getcwd(folder.data(), folder.size()), nullptr);
  QByteArray here(folder.data());
  // Paths are percent-encoded byte by byte with the slashes kept: a space becomes %20, a percent
  // sign %25, and each UTF-8 byte its own escape. An argument that is already a file URI passes
  // unchanged, so its %20 does not become %2520. A relative path is put after the current folder,
  // and an empty argument stays empty.
  struct Case {
    QByteArray argument;
    QByteArray uri;
  } cases[] = {
      {"/home/user/a b.xls", "file:///home/user/a%20b.xls"},
      {"/tmp/Gr\xc3\xbc\xc3\x9f" "e.xls", "file:///tmp/Gr%C3%BC%C3%9Fe.xls"},
      {"/tmp/100%.xls", "file:///tmp/100%25.xls"},
      {"file:///tmp/x%20y.xls", "file:///tmp/x%20y.xls"},
      {"rel/doc.xls", "file://" + here.toPercentEncoding("/") + "/rel/doc.xls"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ossoStandInUriFromArgument(c.argument), c.uri) << c.argument.constData();
  }
}

TEST_F(OssoStandInTest, WithoutASessionBusThereIsNoConnectionAndNoCall) {
  // Must come before the context is made, so that no bus address is there to connect to. It stays
  // unset for the rest of the process.
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  osso_context_t* osso = osso_initialize("com.bramvel.test", "1.0.0", 1, nullptr);
  ASSERT_NE(osso, nullptr);
  EXPECT_EQ(osso_get_dbus_connection(osso), nullptr);
  osso_rpc_t reply{};
  // Arguments go as type and value pairs, and DBUS_TYPE_INVALID must end them because a variadic
  // call carries no count.
  EXPECT_EQ(osso_rpc_run_with_defaults(osso, "osso_browser", "load_url", &reply, DBUS_TYPE_STRING,
                                       "http://example.com/", DBUS_TYPE_INVALID),
            OSSO_ERROR);
  EXPECT_EQ(osso_rpc_run_with_defaults(nullptr, "osso_browser", "load_url", &reply, DBUS_TYPE_INVALID),
            OSSO_INVALID);
  osso_deinitialize(osso);
}

}  // namespace
