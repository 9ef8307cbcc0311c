// The document properties of a compound file: its "\x05SummaryInformation" stream read by
// doc_prop_binary through a stream of the compound-file functions.
#pragma once

#include "package/docprops/DocProps.h"
#include "platform/core/ResultCodes.h"

struct DHandleStruct;

// The read callback of doc_prop_binary over an open compound-file stream (the context): seeks to offset
// and reads up to maximum bytes; count 0 when the seek fails.
unsigned ReadCompoundStream(void* context, unsigned char* buffer, unsigned maximum, unsigned offset, unsigned* count);

// Opens the summary stream in the storage and reads its properties; the open's code when the stream
// cannot be opened, else doc_prop_binary's.
BrmResult ReadCompoundSummary(DHandleStruct* storage, doc_props_t* properties);
