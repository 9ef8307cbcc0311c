/*
 * Decides the kind of package in two dependent steps: the package relationships yield the main
 * part's name, and that name is then looked up in the content-types member. The type found is
 * compared with a short list of accepted ones. An absent member counts as another kind of file,
 * while other zip and tokenizer errors pass through to the caller.
 */
#include "lettrino-engine/docx/WordPackageRecognition.h"

#include "lettrino-engine/docx/WordPackageNames.h"
#include "lettrino-engine/docx/WordPackageXml.h"
#include "platform/core/ZipErrors.h"

namespace lettrino {

namespace word_package_recognition {

constexpr const char* kOfficeDocumentType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
// Compared whole and with case, so a type that differs in any character is not recognized.
constexpr const char* kWordMainTypes[] = {
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml",
    "application/vnd.ms-word.document.macroEnabled.main+xml",
};

// A missing member means another kind of file.
BrmResult NotRecognizedWhenMissing(BrmResult rc) {
  return rc == zipErrEndOfListOfFile ? wdmErrFileNotRecognized : rc;
}

// The first matching relationship whose target resolves wins and ends the walk. One without a
// usable target leaves found false, so the search goes on.
BrmResult FindMainPart(BrmZip::unzFile zip, std::string* mainPart) {
  bool found = false;
  BrmResult rc = WalkZipEntryTags(zip, "_rels/.rels", [&](const DXMLTokenizerItem& item) {
    std::string type, target, mode;
    if (LocalName(item) != "Relationship" || !FindAttribute(item, "Type", &type) || type != kOfficeDocumentType)
      return true;
    if (FindAttribute(item, "TargetMode", &mode) && mode == "External") return true;
    // The base is empty because these targets start at the package root: "word/document.xml" and
    // "/word/document.xml" give the same name.
    found = FindAttribute(item, "Target", &target) && ResolvePartName("", target, mainPart);
    return !found;
  });
  rc = NotRecognizedWhenMissing(rc);
  if (rc == NO_ERROR && !found) rc = wdmErrFileNotRecognized;
  return rc;
}

// A dot before the last slash belongs to a folder, so "a.b/c" has no extension while
// "word/document.xml" gives "xml".
std::string ExtensionOf(const std::string& name) {
  const size_t dot = name.rfind('.');
  const size_t slash = name.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
  return name.substr(dot + 1);
}

// The main part's content type: its Override, else the Default of its extension.
BrmResult FindContentType(BrmZip::unzFile zip, const std::string& mainPart, std::string* contentType) {
  const std::string extension = ExtensionOf(mainPart);
  bool overridden = false, defaulted = false;
  std::string byDefault;
  // A matching Override ends the walk at once. A Default is only remembered, because an Override
  // for the part may still follow it; the first Default for the extension is kept.
  BrmResult rc = WalkZipEntryTags(zip, "[Content_Types].xml", [&](const DXMLTokenizerItem& item) {
    const std::string name = LocalName(item);
    std::string key, type;
    if (name == "Override" && FindAttribute(item, "PartName", &key) && FindAttribute(item, "ContentType", &type)) {
      std::string part;
      // Part names are matched without regard to ASCII case, so "/Word/Document.xml" covers
      // "word/document.xml". An Override without the leading slash is passed over.
      if (key.empty() || key[0] != '/' || !ResolvePartName("", key, &part) || !EqualIgnoringAsciiCase(part, mainPart))
        return true;
      *contentType = type;
      overridden = true;
      return false;
    }
    if (name == "Default" && !defaulted && FindAttribute(item, "Extension", &key) &&
        FindAttribute(item, "ContentType", &type) && !extension.empty() && EqualIgnoringAsciiCase(key, extension)) {
      byDefault = type;
      defaulted = true;
    }
    return true;
  });
  rc = NotRecognizedWhenMissing(rc);
  if (rc != NO_ERROR) return rc;
  if (overridden) return NO_ERROR;
  // Reached only after a complete walk without an Override; with no Default either, the part has
  // no declared type.
  if (!defaulted) return wdmErrFileNotRecognized;
  *contentType = byDefault;
  return NO_ERROR;
}

}  // namespace word_package_recognition

using namespace word_package_recognition;

BrmResult RecognizeWordXMLAsZipFile(BrmZip::unzFile zip, std::string* mainPart) {
  if (zip == nullptr) return wdmErrFileNotRecognized;
  std::string main, contentType;
  BrmResult rc = FindMainPart(zip, &main);
  if (rc == NO_ERROR) rc = FindContentType(zip, main, &contentType);
  if (rc != NO_ERROR) return rc;
  bool word = false;
  for (const char* type : kWordMainTypes) word = word || contentType == type;
  if (!word) return wdmErrFileNotRecognized;
  // Written only once the type is accepted, so a failed call leaves the caller's string alone.
  if (mainPart != nullptr) *mainPart = main;
  return NO_ERROR;
}

}  // namespace lettrino
