// The format-independent face of a document's file information block: the length of each story and
// where every structure's bytes lie. It listens on channel 2002 for the notices of moving stream
// bytes.
#pragma once

#include <cstdint>

#include "package/messages/IListener.h"

namespace lettrino {

class IFib : public IListener {
 public:
  // Indexes of the stored pairs that the store names.
  enum FcLcbDefined : uint32_t {
    kFcLcbStshf = 1,
    kFcLcbPlcffndRef = 2,
    kFcLcbPlcfandRef = 4,
    kFcLcbPlcfsed = 6,
    kFcLcbPlcfpad = 8,
    kFcLcbPlcfhdd = 11,
    kFcLcbPlcfbteChpx = 12,
    kFcLcbPlcfbtePapx = 13,
    kFcLcbPlcfsea = 14,
    kFcLcbSttbfffn = 15,
    kFcLcbPlcfphe = 30,
    kFcLcbDop = 31,
    kFcLcbClx = 33,
    kFcLcbPlcfLvcPre10 = 63,
    kFcLcbPlcfAsumy = 64,
    kFcLcbPlcfUim = 88,
    kFcLcbNewText = 93,
    kFcLcbCustomLvl = 94,
    kFcLcbLvc = 95,
    kFcLcbTrackInsert = 96,
    kFcLcbTrackDelete = 97,
  };
  // Indexes of the further pairs of later versions.
  enum FcLcbExtended : uint32_t {
    kFcLcbExtendedInWordDocument = 26,
  };

  BrmResult HandleMessage(uint32_t channel, IMessage* message) override = 0;
  virtual BrmResult Flush() = 0;
  virtual int32_t GetMainTextCount() const = 0;
  virtual int32_t GetFootnoteTextCount() const = 0;
  virtual int32_t GetEndnoteTextCount() const = 0;
  virtual int32_t GetCommentTextCount() const = 0;
  virtual int32_t GetTextboxTextCount() const = 0;
  virtual int32_t GetHeaderTextCount() const = 0;
  virtual int32_t GetHeaderTextboxTextCount() const = 0;
  // The main text and the seven lengths behind it, macro text included.
  virtual int32_t GetTotalTextCount() const = 0;
  virtual void AdjustMainTextCount(int32_t delta) = 0;
  virtual void AdjustFootnoteTextCount(int32_t delta) = 0;
  virtual void AdjustEndnoteTextCount(int32_t delta) = 0;
  virtual void AdjustCommentTextCount(int32_t delta) = 0;
  virtual void AdjustTextboxTextCount(int32_t delta) = 0;
  virtual void AdjustHeaderTextCount(int32_t delta) = 0;
  virtual void AdjustHeaderTextboxTextCount(int32_t delta) = 0;
  // Data kinds 0 to 97; callers pass no other.
  virtual uint32_t GetDataPos(uint32_t kind) const = 0;
  virtual uint32_t GetDataLength(uint32_t kind) const = 0;
  virtual void SetDataPos(uint32_t kind, uint32_t value) = 0;
  virtual void SetDataLength(uint32_t kind, uint32_t value) = 0;
  // True when any story but the main text has characters.
  virtual bool HasSubDocuments() const = 0;
};

}  // namespace lettrino
