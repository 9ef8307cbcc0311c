// The message types and listener channels of the document engines.
#pragma once

#include <cstdint>

// The values are set one by one and skip 15, so an entry added after kMessageDataChange without a
// number would take 15.
enum MessageType : uint32_t {
  kMessageDelete = 4,
  kMessageDeleteTxbx = 5,
  kMessageDeleteHeader = 6,
  kMessageShiftNotify = 7,
  kMessageSizeNotify = 8,
  kMessageFlushNotify = 9,
  kMessageStartChangeNotify = 10,
  kMessageEndChangeNotify = 11,
  kMessageShowSelection = 12,
  kMessageSelectionChange = 13,
  kMessageDataChange = 14,
  kMessageCursorChange = 16,
};

// Converts implicitly to the uint32_t channel of DListenerManager; the values have to stay
// distinct, or listeners of two channels would receive each other's broadcasts.
enum ListenerChannel : uint32_t {
  kChannelDeletion = 2001,
  kChannelStreamShift = 2002,
  kChannelChange = 2003,
  kChannelSelection = 2004,
  kChannelDataChange = 2005,
  kChannelShowSelection = 2006,
};
