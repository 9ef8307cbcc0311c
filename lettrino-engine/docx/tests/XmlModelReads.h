// What the tests of the package model's read accessors share: texts and streams read out whole, the
// note range of a reference mark, and the type a field plex records for a field.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "lettrino-engine/docx/DXmlWordModel.h"
#include "lettrino-engine/store/DPointPlex.h"
#include "platform/core/IBrmStream.h"
#include "platform/core/VString.h"

namespace xml_model_reads {

inline std::string Narrow(const VString& text) {
  std::string out(text.GetNumBytes() * 3 + 8, '\0');
  EXPECT_EQ(text.GetString(&out[0], static_cast<unsigned>(out.size()), VString::kEncodingUTF8), NO_ERROR);
  out.resize(std::strlen(out.c_str()));
  return out;
}

// The size a stream reports, read from its start.
inline std::string ReadAll(IBrmStream* stream) {
  unsigned size = 0;
  EXPECT_EQ(stream->GetSize(&size), NO_ERROR);
  EXPECT_EQ(stream->Seek(0, IBrmStream::kFromStart), NO_ERROR);
  std::string bytes;
  char buffer[4096];
  while (bytes.size() < size) {
    unsigned got = 0;
    const unsigned want = static_cast<unsigned>(std::min<size_t>(sizeof buffer, size - bytes.size()));
    if (stream->Read(want, buffer, &got) != NO_ERROR || got == 0) break;
    bytes.append(buffer, got);
  }
  return bytes;
}

// The range of the note whose reference mark is at cp of the main text.
inline BrmResult NoteRange(lettrino::DXmlWordModel& model, lettrino::DomainType kind, unsigned cp, unsigned* start,
                           unsigned* end) {
  if (kind == lettrino::kDomainFootnote) return model.GetFootnoteRange(lettrino::kDomainMain, cp, start, end);
  if (kind == lettrino::kDomainEndnote) return model.GetEndnoteRange(lettrino::kDomainMain, cp, start, end);
  return model.GetAnnotationRange(lettrino::kDomainMain, cp, start, end);
}

// The type the main story's field plex records for the field begin mark at cp (0xFFFF for none).
inline unsigned StoredFieldType(lettrino::DXmlWordModel& model, unsigned cp) {
  lettrino::DPointPlex* plex = nullptr;
  bool found = false;
  uint32_t index = 0;
  uint8_t record[2] = {};
  EXPECT_EQ(model.GetFieldPlex(lettrino::kDomainMain, &plex), NO_ERROR);
  if (plex == nullptr || plex->GetPointIndex(cp, &found, &index) != NO_ERROR || !found) return 0xFFFF;
  EXPECT_EQ(plex->GetPointByIndex(index, nullptr, record), NO_ERROR);
  return record[1];
}

}  // namespace xml_model_reads
