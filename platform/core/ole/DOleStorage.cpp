/*
 * Keeps a storage object alive by counting references and answers generalErrNotImplemented to
 * every other call. AddRefStorage and ReleaseStorage, reached through the interface, pass to
 * AddRef and Release, which share one counter. The object must be made with new, because the drop
 * to 0 deletes it.
 */
#include "platform/core/ole/DOleStorage.h"

DOleStorage::~DOleStorage() = default;

unsigned DOleStorage::AddRef() { return m_refCount.Add(); }

unsigned DOleStorage::Release() {
  // The count is held in a local because the member it came from is gone after the delete.
  const unsigned count = m_refCount.Drop();
  if (count == 0) delete this;
  return count;
}

BrmResult DOleStorage::AddRefStorage() {
  AddRef();
  return 0;
}

BrmResult DOleStorage::ReleaseStorage() {
  Release();
  return 0;
}

// These stubs leave their out parameters unwritten, so a caller must look at the result first.
BrmResult DOleStorage::Init(VFile*) { return generalErrNotImplemented; }
BrmResult DOleStorage::Exists(VString*, bool*) { return generalErrNotImplemented; }
BrmResult DOleStorage::IsValidName(VString*, bool*) { return generalErrNotImplemented; }
BrmResult DOleStorage::MakeValidName(VString*) { return generalErrNotImplemented; }
BrmResult DOleStorage::MakeUniqueName(VString*) { return generalErrNotImplemented; }
BrmResult DOleStorage::GetChildCount(unsigned int*) { return generalErrNotImplemented; }
BrmResult DOleStorage::GetChildInfo(unsigned int, VString*, bool*) { return generalErrNotImplemented; }
BrmResult DOleStorage::CreateStorage(VString*) { return generalErrNotImplemented; }
BrmResult DOleStorage::DeleteStorage(VString*) { return generalErrNotImplemented; }
BrmResult DOleStorage::CreateTempStream() { return generalErrNotImplemented; }
BrmResult DOleStorage::CreateStream(VString*) { return generalErrNotImplemented; }
BrmResult DOleStorage::OpenStream(VString*, OpenMode, IBrmStream**) { return generalErrNotImplemented; }
BrmResult DOleStorage::CloseStream(IBrmStream*) { return generalErrNotImplemented; }
BrmResult DOleStorage::DeleteStream(VString*) { return generalErrNotImplemented; }
