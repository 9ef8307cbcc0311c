// Builds the text of one XML tag: a start, end or empty-element tag with its attributes.
//
// The in-place editors of Office Open XML parts load a tag the tokenizer delivered, change, add or
// delete attributes, and generate the new text to splice in at the tag's offsets, or generate new
// tags into a byte buffer. The generator neither parses nor decodes: names and values are kept
// exactly as given (a copied value stays escaped as it stood in the source) and written back
// unchanged inside double quotes; only a double quote inside a value (possible when the source
// quoted it with single quotes) is written as "&quot;" so that the tag stays well formed.
//
// Results: 0, 1 when Initialize, GrowAttributeArray or AddOrUpdateAttribute cannot allocate,
// generalErrMemoryError when generating or copying a value cannot, generalErrNULLPointer or
// generalErrInvalidParameter for arguments that cannot be used.
#pragma once

#include <cstdint>

#include "package/xml/DXMLTokenizer.h"
#include "platform/core/ResultCodes.h"

class DXMLGenerator {
 public:
  // The type of a cleared generator: it generates nothing.
  static constexpr DXMLTokenizerItemType kNoType = 0x7fff7fff;

  struct Attribute {
    char* name;
    uint32_t nameLength;
    char* value;
    uint32_t valueLength;
  };

  DXMLGenerator() = default;
  ~DXMLGenerator() { Clear(); }
  DXMLGenerator(const DXMLGenerator&) = delete;
  DXMLGenerator& operator=(const DXMLGenerator&) = delete;

  void Clear();
  void ResetAttributeArray();

  // A null name changes nothing; otherwise the name is copied and every attribute dropped.
  unsigned Initialize(const char* name, uint32_t length, DXMLTokenizerItemType type);
  // Copies a tokenizer item: its type, name and attributes (values as they stood in the source).
  unsigned Initialize(const DXMLTokenizerItem* item);

  unsigned GrowAttributeArray();
  unsigned AddOrUpdateAttribute(const char* name, uint32_t nameLength, const char* value, uint32_t valueLength);
  unsigned AddOrUpdateAttribute(const char* name, uint32_t nameLength, int value);
  unsigned DeleteAttribute(const char* name, uint32_t length);

  // The stored value of the first attribute of that (NUL-terminated) name, or null.
  const char* GetXMLAttrValue(const char* name) const;
  // *copy: a malloc'ed copy of the value for the caller to free, or null when absent.
  unsigned GetXMLAttrValue(const char* name, char** copy) const;
  // The value read as a decimal number; 0 when absent.
  uint32_t GetXMLAttrValueUInt32(const char* name) const;

  // Writes the tag of the requested type (start, end or empty-element) into *buffer, reallocated
  // to exactly *size bytes, without a terminating NUL. Nothing is written, with result 0, while the
  // generator's own type is none of these.
  unsigned GenerateXML(DXMLTokenizerItemType type, char** buffer, uint32_t* size) const;
  unsigned GenerateXML(char** buffer, uint32_t* size) const;
  // Inserts the tag into the malloc'ed buffer of *length bytes at offset; *length grows.
  unsigned InsertXMLToBuffer(uint32_t offset, char** buffer, uint32_t* length) const;
  unsigned AppendXMLToBuffer(char** buffer, uint32_t* length) const;

  DXMLTokenizerItemType GetType() const { return mType; }
  const char* GetName() const { return mName; }
  uint32_t GetNameLength() const { return mNameLength; }
  uint32_t GetAttributeCount() const { return mAttributeCount; }
  const Attribute& GetAttribute(uint32_t i) const { return mAttributes[i]; }

 private:
  static bool Generates(DXMLTokenizerItemType type);
  int FindAttribute(const char* name, uint32_t length) const;
  // The tag's exact size; false when it would not fit in 32 bits.
  bool TagSize(DXMLTokenizerItemType type, uint32_t* size) const;

  DXMLTokenizerItemType mType = kNoType;
  uint32_t mNameLength = 0;
  char* mName = nullptr;
  uint32_t mAttributeCount = 0;
  Attribute* mAttributes = nullptr;
};
