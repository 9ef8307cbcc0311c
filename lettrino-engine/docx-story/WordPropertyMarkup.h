// New run and paragraph property markup (w:rPr, w:pPr) built from the attributes a DCharFormat or a
// DParaFormat marks, and the value texts the in-place property writers of the story part share.
//
// Buffers are malloc'd byte arrays without terminator that grow as text is appended; a null buffer
// with length 0 starts empty. Values read from a part (style ids, font names of the fonts part) are
// written as they stand; text from a format (a font name) is escaped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/ResultCodes.h"

class DXMLGenerator;
class VString;

namespace lettrino {

class DCharFormat;
class DParaFormat;
class DXmlFontsPart;
class DXmlStylesPart;

// Appends count bytes; wdmErrMemoryError when the buffer cannot grow.
BrmResult AppendXmlBytes(char** buffer, uint32_t* length, const char* bytes, size_t count);
BrmResult AppendXmlText(char** buffer, uint32_t* length, const std::string& text);

// Six upper-case hexadecimal digits of the 24-bit colour and a terminator (out holds 7 bytes).
BrmResult GenerateColorValueString(char* out, unsigned colour);
// GenerateColorValueString as a text.
std::string ColourValueText(uint32_t colour);
// The XML generator's answer as a result code (1 is its allocation failure).
BrmResult GeneratorResultCode(unsigned answer);
// Sets (adding it when missing) an attribute of the tag the generator holds; the generator's answer.
unsigned SetAttributeValue(DXMLGenerator* tag, const char* name, const std::string& value);
// "<name w:val=\"true\"/>" or "<name w:val=\"false\"/>".
BrmResult AppendOnOffPropertyToBuffer(const char* name, unsigned nameLength, bool value, char** buffer,
                                      unsigned* length);

// The w:val of an underline code, an alignment (0 left ... 4 distribute) and a vertical position
// (1 superscript, 2 subscript, else baseline); null for codes without a value.
const char* UnderlineValueText(unsigned code);
const char* AlignmentValueText(int32_t alignment);
const char* VerticalPositionText(int position);
// The w:lineRule of a line spacing: "exact", "atLeast", or null for the multiple rule.
const char* LineRuleText(const DParaFormat& format);
// A font name as attribute text: UTF-8 with the markup characters and quotes escaped.
std::string EscapedFontName(const VString& name);
// The font name a character format asks for: its own name when that is marked, else the fonts part's
// name of its font index (as stored in the part); empty when neither is marked or the name is empty.
std::string MarkedFontName(const DCharFormat& format, const DXmlFontsPart* fonts);

BrmResult CreateRpr(const DCharFormat* format, const DXmlFontsPart* fonts, char** buffer, unsigned* length);
BrmResult CreatePpr(const DParaFormat* format, const DXmlStylesPart* styles, char** buffer, unsigned* length);

}  // namespace lettrino
