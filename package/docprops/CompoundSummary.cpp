/*
 * Connects doc_prop_binary to the compound-file functions: ReadCompoundSummary holds the stream
 * handle for the length of the call, and ReadCompoundStream seeks before each read, so the parser
 * may ask for offsets in any order.
 */
#include "package/docprops/CompoundSummary.h"

#include "platform/core/ole/OleCompoundFile.h"

unsigned ReadCompoundStream(void* context, unsigned char* buffer, unsigned maximum, unsigned offset, unsigned* count) {
  auto* stream = static_cast<DHandleStruct*>(context);
  *count = 0;
  BrmResult rc = OleSeekStream(stream, 0, static_cast<long>(offset));
  unsigned long got = 0;
  if (rc == NO_ERROR) rc = OleReadStream(stream, maximum, reinterpret_cast<char*>(buffer), &got);
  *count = static_cast<unsigned>(got);
  return rc;
}

BrmResult ReadCompoundSummary(DHandleStruct* storage, doc_props_t* properties) {
  if (storage == nullptr || properties == nullptr) return generalErrNULLPointer;
  DHandleStruct* stream = nullptr;
  const BrmResult rc = OleOpenStream(storage, 0, "\005SummaryInformation", &stream);
  if (rc != NO_ERROR) return rc;
  const BrmResult read = doc_prop_binary(stream, ReadCompoundStream, properties);
  // Runs whether or not the parsing succeeded, which is why its result is kept in a variable
  // first.
  OleCloseStream(&stream);
  return read;
}
