/*
 * Finds the fonts on the machine and turns a requested name, style and character set into one of
 * them. Init opens the scaler, has the derived class scan folders through AddFontFile, then picks
 * default families. MapFont answers a request with an index into fontFiles, and LoadFontFamily or
 * GetFontInstance turns that index into a font object. Defaults, name mappings and loaded fonts
 * all refer to files by that index, so until the destructor the list may only grow at its end;
 * removing or reordering entries would make them point at other faces.
 */
#include "platform/fonts/DFontManagerZIzuz.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "platform/core/VString.h"
#include "platform/fonts/DFontZIzuz.h"
#include "platform/fonts/DOutlineFontScaler.h"
#include "platform/fonts/FontNameText.h"

namespace {

constexpr int32_t kNotFoundIndex = static_cast<int32_t>(DFontManagerZIzuz::kNotFound);
// The scaler loads faces for the folder scan with one byte less of name room than the fonts do.
constexpr uint32_t kScanNameCapacity = 63;
constexpr const char* kSimplifiedChineseFont = "SansMT2312";
constexpr const char* kTraditionalChineseFont = "SansMT950_HKSCS";

// The Liberation faces come last: they are what a Debian machine has in place of the others.
constexpr const char* kFixedPitchCandidates[] = {"Cumberland", "Bitstream Vera Sans Mono", "Luxi Mono",
                                                 "Liberation Mono", nullptr};
constexpr const char* kSerifCandidates[] = {"Thorndale", "Bitstream Vera Serif", "Luxi Serif", "Liberation Serif",
                                            nullptr};
constexpr const char* kSansSerifCandidates[] = {"Albany", "Bitstream Vera Sans", "Luxi Sans", "Liberation Sans",
                                                nullptr};

// The word list ends at the first null. The sans serif rule fills the array with 12 words and the
// null, so one more word there needs a larger array.
struct HintRule {
  const char* words[13];
  IBrmFontManager::FontKind kind;
};

// Later rules override earlier ones.
constexpr HintRule kHintRules[] = {
    {{"Courier", "Cumberland", "Lucida Console", nullptr}, IBrmFontManager::kFontKindFixedPitch},
    {{"Arial", "Albany", "Calibri", "Tahoma", "Verdana", "Impact", "Comic", "Swiss", "Bitstream Vera Sans",
      "Lucida Sans", "Trebuchet", "Helvetica", nullptr},
     IBrmFontManager::kFontKindSansSerif},
    {{"Times", "Thorndale", "Garamond", "Georgia", nullptr}, IBrmFontManager::kFontKindSerif},
    {{"Mono", nullptr}, IBrmFontManager::kFontKindFixedPitch},
    {{"Wingding", "WingDing", "Symbol", nullptr}, IBrmFontManager::kFontKindSymbol},
};

bool IsBaseNameEnd(char c) { return c == ' ' || c == ',' || c == '-'; }

}  // namespace

DFontManagerZIzuz::DFontManagerZIzuz()
    : referenceCount(1),
      scaler(nullptr),
      lastFamily(0),
      loadedFontCapacity(6),
      fixedPitchDefault(0),
      serifDefault(0),
      sansSerifDefault(0),
      symbolDefault(0),
      initialised(false) {}

// Fonts are released before the scaler is closed because each was initialised with it. The file
// records and mappings are plain memory owned by the lists and can go last.
DFontManagerZIzuz::~DFontManagerZIzuz() {
  uint32_t count = loadedFonts.GetCount();
  for (uint32_t i = 0; i < count; ++i) {
    LoadedFont* loaded = nullptr;
    if (loadedFonts.GetItem(i, &loaded) != NO_ERROR || loaded == nullptr) continue;
    if (loaded->font != nullptr) loaded->font->Release();
    delete loaded;
  }
  loadedFonts.Clear();
  if (scaler != nullptr) {
    scaler->Close();
    scaler->Release();
  }
  count = fontFiles.GetCount();
  for (uint32_t i = 0; i < count; ++i) {
    FontFile* file = nullptr;
    if (fontFiles.GetItem(i, &file) == NO_ERROR) delete file;
  }
  fontFiles.Clear();
  ClearFontMappings();
}

BrmResult DFontManagerZIzuz::AddRef() {
  ++referenceCount;
  return NO_ERROR;
}

// The count starts at 1 for the creator, so the object deletes itself when that reference and
// those added since are given back. Nothing may touch the manager after the last call.
BrmResult DFontManagerZIzuz::Release() {
  if (referenceCount <= 0) return NO_ERROR;
  if (--referenceCount == 0) delete this;
  return NO_ERROR;
}

BrmResult DFontManagerZIzuz::AddRefFontManager() { return AddRef(); }

BrmResult DFontManagerZIzuz::ReleaseFontManager() { return Release(); }

// Kept apart from the constructor because it calls ScanForFonts and InitializeDefaultFonts, which
// are virtual: during base construction the derived overrides would not be reached.
BrmResult DFontManagerZIzuz::Init() {
  if (initialised) return NO_ERROR;
  initialised = true;
  scaler = new (std::nothrow) DOutlineFontScaler();
  if (scaler == nullptr) return generalErrMemoryError;
  scaler->Open(kScalerHeapSize);
  BrmResult result = scaler->GetErrorStatus();
  if (result != NO_ERROR) return result;
  // A scan error is held back while the defaults are still chosen from whatever was found. It is
  // then returned in preference to an error from choosing them.
  result = ScanForFonts();
  symbolDefault = 0;
  BrmResult defaults = SetDefaultsForSearch();
  return result != NO_ERROR ? result : defaults;
}

// Marks the three family defaults as not chosen and chooses them.
BrmResult DFontManagerZIzuz::SetDefaultsForSearch() {
  fixedPitchDefault = kNotFoundIndex;
  serifDefault = kNotFoundIndex;
  sansSerifDefault = kNotFoundIndex;
  // Virtual, so a derived class can fill in its preferred faces first and leave the rest to the
  // candidate lists here.
  return InitializeDefaultFonts();
}

BrmResult DFontManagerZIzuz::GetFamilyCount(unsigned* count) {
  if (count == nullptr) return generalErrInvalidParameter;
  *count = fontFiles.GetCount();
  return NO_ERROR;
}

BrmResult DFontManagerZIzuz::GetFontFile(unsigned index, FontFile* file) const {
  if (file == nullptr) return generalErrInvalidParameter;
  FontFile* found = nullptr;
  BrmResult result = fontFiles.GetItem(index, &found);
  if (result != NO_ERROR) return result;
  *file = *found;
  return NO_ERROR;
}

// Takes the first candidate that is installed, so the order of the list is the order of
// preference. With none installed the slot becomes 0, the first file found, and no longer counts
// as not chosen.
BrmResult DFontManagerZIzuz::SearchCandidates(const char* const* candidates, int32_t* slot) {
  for (; *candidates != nullptr; ++candidates) {
    int found = kNotFoundIndex;
    BrmResult result = SearchForSubstringMatch(*candidates, &found);
    if (result != NO_ERROR) return result;
    if (found != kNotFoundIndex) {
      *slot = found;
      return NO_ERROR;
    }
  }
  *slot = 0;
  return NO_ERROR;
}

// Fills only the defaults that still carry the not-found marker, which keeps the choices a derived
// class made before calling this. SetDefaultsForSearch must have set the marker, as the
// constructor and ClearFontMappings leave 0 there.
BrmResult DFontManagerZIzuz::InitializeDefaultFonts() {
  BrmResult result = NO_ERROR;
  if (fixedPitchDefault == kNotFoundIndex) result = SearchCandidates(kFixedPitchCandidates, &fixedPitchDefault);
  if (result == NO_ERROR && serifDefault == kNotFoundIndex) {
    result = SearchCandidates(kSerifCandidates, &serifDefault);
  }
  if (result == NO_ERROR && sansSerifDefault == kNotFoundIndex) {
    result = SearchCandidates(kSansSerifCandidates, &sansSerifDefault);
  }
  return result;
}

BrmResult DFontManagerZIzuz::IsFontAlreadyFound(const char* name, bool* found) {
  if (name == nullptr || found == nullptr) return generalErrInvalidParameter;
  *found = false;
  uint32_t count = fontFiles.GetCount();
  for (uint32_t i = 0; i < count; ++i) {
    FontFile* file = nullptr;
    BrmResult result = fontFiles.GetItem(i, &file);
    if (result != NO_ERROR) return result;
    if (strncmp(file->name, name, kNameSize) == 0) {
      *found = true;
      return NO_ERROR;
    }
  }
  return NO_ERROR;
}

// Adds one record for each face in the file whose full name is new. The first file to bring a name
// keeps it, which gives folders scanned earlier precedence. A face that cannot be read ends the
// file with fontErrUnusableFontFile, but faces already added stay in the list.
BrmResult DFontManagerZIzuz::AddFontFile(const char* path) {
  // The path with its terminator must fit the record's buffer; a longer one is refused here, not
  // cut to a path that names another file.
  if (path == nullptr || strnlen(path, kPathSize) >= kPathSize) return generalErrInvalidParameter;
  if (scaler == nullptr) return fontErrUnusableFontFile;
  DOutlineFontMetrics* metrics = new (std::nothrow) DOutlineFontMetrics();
  if (metrics == nullptr) return generalErrMemoryError;
  BrmResult result = NO_ERROR;
  // The number of faces is known only after one has been read. A collection of three starts with a
  // count of 1, face 0 raises it to 3, and the loop goes on to faces 1 and 2.
  uint32_t faceCount = 1;
  for (uint32_t face = 0; face < faceCount && result == NO_ERROR; ++face) {
    char loadedName[kNameSize] = {};
    if (scaler->LoadFont(path, face, kScanNameCapacity, loadedName) != NO_ERROR) {
      result = fontErrUnusableFontFile;
      break;
    }
    BrmResult read = scaler->SelectFont(loadedName);
    if (read == NO_ERROR) read = scaler->GetFontMetrics(metrics);
    // Deleted before the read result is looked at, so the scaler does not keep the face on either
    // path.
    scaler->DeleteFont(loadedName);
    if (read != NO_ERROR) {
      result = fontErrUnusableFontFile;
      break;
    }
    if (metrics->numFonts > faceCount) faceCount = metrics->numFonts;
    bool known = false;
    result = IsFontAlreadyFound(metrics->fullName, &known);
    // The loop condition ends the loop on an error, while a known name just moves on to the next
    // face.
    if (result != NO_ERROR || known) continue;
    FontFile* file = new (std::nothrow) FontFile();
    if (file == nullptr) {
      result = generalErrMemoryError;
      break;
    }
    BrmCopyFontText(file->name, sizeof file->name, metrics->fullName);
    BrmCopyFontText(file->path, sizeof file->path, path);
    file->faceIndex = face;
    // The styles are read from the name, not from the metrics: "Arial Bold Italic" sets both
    // flags. Matching relies on this, because it strips the same words to get the family's base
    // name.
    file->bold = BrmFindFontTextNoCase(file->name, "bold") >= 0 ? 1 : 0;
    file->italic = BrmFindFontTextNoCase(file->name, "italic") >= 0 ? 1 : 0;
    result = fontFiles.AddItem(file);
    if (result != NO_ERROR) delete file;
  }
  delete metrics;
  return result;
}

// Every rule is tried and the last match decides. "Bitstream Vera Sans Mono" first matches the
// sans serif rule and then "Mono", so it ends as fixed pitch. A name that matches nothing counts
// as serif.
BrmResult DFontManagerZIzuz::MapNameToFontHint(const char* name, FontKind* kind) {
  if (name == nullptr || kind == nullptr) return generalErrInvalidParameter;
  FontKind found = kFontKindSerif;
  for (const HintRule& rule : kHintRules) {
    for (const char* const* word = rule.words; *word != nullptr; ++word) {
      if (BrmFontTextContains(name, *word)) found = rule.kind;
    }
  }
  *kind = found;
  return NO_ERROR;
}

// For a kind without a default, or a default that is negative, the name is left untouched and the
// call still succeeds. The caller must therefore start with a terminated buffer, as MapFont does
// with a zeroed one.
BrmResult DFontManagerZIzuz::MapFontHintToName(FontKind kind, char* name) {
  if (name == nullptr) return generalErrInvalidParameter;
  int32_t index = 0;
  switch (kind) {
    case kFontKindFixedPitch: index = fixedPitchDefault; break;
    case kFontKindSerif: index = serifDefault; break;
    case kFontKindSansSerif: index = sansSerifDefault; break;
    case kFontKindSymbol: index = symbolDefault; break;
    default: return NO_ERROR;
  }
  if (index < 0) return NO_ERROR;
  FontFile* file = nullptr;
  BrmResult result = fontFiles.GetItem(static_cast<uint32_t>(index), &file);
  if (result != NO_ERROR) return result;
  BrmCopyFontText(name, kNameSize, file->name);
  return NO_ERROR;
}

BrmResult DFontManagerZIzuz::SearchForExactMatch(const char* name, int* index) {
  if (name == nullptr || index == nullptr) return generalErrInvalidParameter;
  *index = kNotFoundIndex;
  // A face called just "Symbol" is not the symbol font documents mean; "Symbol MT" is.
  const char* wanted = strcmp(name, "Symbol") == 0 ? "Symbol MT" : name;
  uint32_t count = fontFiles.GetCount();
  for (uint32_t i = 0; i < count; ++i) {
    FontFile* file = nullptr;
    BrmResult result = fontFiles.GetItem(i, &file);
    if (result != NO_ERROR) return result;
    if (strcmp(file->name, "Symbol") == 0) continue;
    if (strncmp(file->name, wanted, kNameSize) == 0) {
      *index = static_cast<int>(i);
      return NO_ERROR;
    }
  }
  return NO_ERROR;
}

// Cuts the name at whichever style word comes first and trims the separators before it; last is
// the index of the final character kept. In "Arial Bold Italic" bold is at 6 and italic at 11, so
// the cut is at 6, the space at 5 goes, and last is 4. A name of only "Bold" leaves nothing and
// gives kNotFound.
BrmResult DFontManagerZIzuz::SearchDesiredNameForBoldAndItalic(const char* name, bool* bold, bool* italic,
                                                               unsigned* last) {
  if (name == nullptr || bold == nullptr || italic == nullptr || last == nullptr) {
    return generalErrInvalidParameter;
  }
  long boldAt = BrmFindFontTextNoCase(name, "bold");
  long italicAt = BrmFindFontTextNoCase(name, "italic");
  size_t end = strlen(name);
  if (boldAt >= 0 && (italicAt < 0 || boldAt < italicAt)) {
    end = static_cast<size_t>(boldAt);
  } else if (italicAt >= 0) {
    end = static_cast<size_t>(italicAt);
  }
  while (end > 0 && IsBaseNameEnd(name[end - 1])) --end;
  *bold = boldAt >= 0;
  *italic = italicAt >= 0;
  *last = end == 0 ? kNotFound : static_cast<unsigned>(end - 1);
  return NO_ERROR;
}

BrmResult DFontManagerZIzuz::SearchForSubstringMatch(const char* name, int* index) {
  if (name == nullptr || index == nullptr) return generalErrInvalidParameter;
  bool bold = false;
  bool italic = false;
  unsigned last = 0;
  BrmResult result = SearchDesiredNameForBoldAndItalic(name, &bold, &italic, &last);
  if (result != NO_ERROR) return result;
  *index = kNotFoundIndex;
  // An empty base name (a request of only style words) names no family.
  if (last == kNotFound) return NO_ERROR;
  size_t length = static_cast<size_t>(last) + 1;
  uint32_t count = fontFiles.GetCount();
  for (uint32_t i = 0; i < count; ++i) {
    FontFile* file = nullptr;
    result = fontFiles.GetItem(i, &file);
    if (result != NO_ERROR) return result;
    // This is a test of the beginning of the name: a request for "Arial" also accepts "Arial
    // Narrow" if that file comes first in the list.
    if (strncmp(file->name, name, length) != 0) continue;
    // A style the request did not name rules the file out, but a missing one does not: "Arial
    // Bold" can settle for plain "Arial".
    if ((file->bold && !bold) || (file->italic && !italic)) continue;
    *index = static_cast<int>(i);
    return NO_ERROR;
  }
  return NO_ERROR;
}

// Wraps a bare name in a plain Latin spec without bold or italic. A null name stays null in the
// spec, which asks for the default of the kind. The spec points at the local text, so it must not
// outlive this call.
BrmResult DFontManagerZIzuz::MapFont(const char* name, FontKind kind, unsigned* index, bool* exact) {
  VString text;
  if (name != nullptr) {
    BrmResult result = text.SetString(name, VString::kUnknown, VString::kEncodingWindows1252);
    if (result != NO_ERROR) return result;
  }
  DFontSpec spec{name != nullptr ? &text : nullptr, kCharSetLatin, kind, 10, false, false, 1.0f};
  return MapFont(spec, index, exact);
}

BrmResult DFontManagerZIzuz::MapFont(const DFontSpec& spec, unsigned* index, bool* exact) {
  if (spec.characterSet > kCharSetLatin) return MapNonLatinFont(spec, index, exact);
  if (index == nullptr) return generalErrInvalidParameter;
  char buffer[kNameSize] = {};
  FontKind kind = spec.kind;
  BrmResult result = NO_ERROR;
  if (spec.name != nullptr) {
    result = spec.name->GetString(buffer, kNameSize, VString::kEncodingWindows1252);
    if (result == NO_ERROR && kind == kFontKindNone) result = MapNameToFontHint(buffer, &kind);
  } else {
    if (kind == kFontKindNone) kind = kFontKindSerif;
    // Without a name the default family's own name is searched for, so this case runs through the
    // same steps as a named request.
    result = MapFontHintToName(kind, buffer);
  }
  if (result != NO_ERROR) {
    if (exact != nullptr) *exact = false;
    return result;
  }

  FontMapping* mapping = nullptr;
  result = GetMapping(buffer, &mapping);
  if (result == NO_ERROR && mapping != nullptr) {
    int styled = mapping->index;
    // The mapping holds the family's index before styling, so one entry serves regular, bold and
    // italic requests for the same name.
    if (styled >= 0) result = FindStyledFace(mapping->index, spec.bold, spec.italic, &styled);
    if (result != NO_ERROR) return result;
    if (styled >= 0) *index = static_cast<unsigned>(styled);
    if (exact != nullptr) *exact = mapping->exact;
    return NO_ERROR;
  }

  int found = kNotFoundIndex;
  bool matched = false;
  if (result == NO_ERROR) result = SearchForExactMatch(buffer, &found);
  if (result == NO_ERROR && found != kNotFoundIndex) {
    matched = true;
  } else if (result == NO_ERROR) {
    // A match on the beginning of the name leaves matched false, so the caller learns that it may
    // have another face of the family.
    result = SearchForSubstringMatch(buffer, &found);
  }
  // "Dingbats" also covers "ZapfDingbats" and "Zapf Dingbats".
  if (result == NO_ERROR && found == kNotFoundIndex && BrmFindFontTextNoCase(buffer, "Dingbats") >= 0) {
    // A substitute found here counts as exact, unlike a default family, because it stands for the
    // requested symbols.
    result = SearchForSubstringMatch("Monotype Sorts", &found);
    matched = found != kNotFoundIndex;
  }
  if (result == NO_ERROR && found == kNotFoundIndex &&
      (BrmFindFontTextNoCase(buffer, "Wingdings") >= 0 || BrmFindFontTextNoCase(buffer, "Webdings") >= 0)) {
    result = SearchForSubstringMatch("YingyDingSpecial", &found);
    matched = found != kNotFoundIndex;
  }
  if (result != NO_ERROR) {
    if (exact != nullptr) *exact = matched;
    return result;
  }
  if (found == kNotFoundIndex) {
    switch (kind) {
      case kFontKindSerif: found = serifDefault; break;
      case kFontKindSansSerif: found = sansSerifDefault; break;
      case kFontKindFixedPitch: found = fixedPitchDefault; break;
      default: break;
    }
    // Kinds without a case above, such as symbol, end with the serif default.
    if (found == kNotFoundIndex) found = serifDefault;
  }
  if (found >= 0) {
    int styled = found;
    result = FindStyledFace(found, spec.bold, spec.italic, &styled);
    if (result == NO_ERROR) *index = static_cast<unsigned>(styled);
    // Only named requests are remembered. What is stored is found and not styled, as the lookup
    // above applies the style again for each request.
    if (result == NO_ERROR && spec.name != nullptr && found != kNotFoundIndex) {
      result = AddMapping(buffer, found, matched);
    }
  }
  if (exact != nullptr) *exact = matched;
  return result;
}

// Starts from the chosen family and looks for a face that draws more of the wanted styles itself.
// For "Arial" with bold and italic asked, "Arial Bold" scores 2 and beats the plain face's 0,
// "Arial Italic" with 1 does not beat it, and "Arial Bold Italic" wins with 3. If nothing scores
// higher, the index stays that of the family.
BrmResult DFontManagerZIzuz::FindStyledFace(int family, bool bold, bool italic, int* index) {
  if (index == nullptr) return generalErrInvalidParameter;
  *index = family;
  if ((!bold && !italic) || family < 0) return NO_ERROR;
  FontFile* chosen = nullptr;
  BrmResult result = fontFiles.GetItem(static_cast<uint32_t>(family), &chosen);
  if (result != NO_ERROR) return result;
  bool nameBold = false, nameItalic = false;
  unsigned last = 0;
  result = SearchDesiredNameForBoldAndItalic(chosen->name, &nameBold, &nameItalic, &last);
  if (result != NO_ERROR || last == kNotFound) return result;
  const size_t baseLength = static_cast<size_t>(last) + 1;
  // Styles of the chosen face count as wanted too: with "Arial Italic" chosen and bold asked,
  // "Arial Bold Italic" is allowed.
  const bool wantBold = bold || chosen->bold;
  const bool wantItalic = italic || chosen->italic;
  // A face wins by the styles it draws itself; bold counts more than italic, which a slant imitates well.
  auto score = [](const FontFile& file) { return (file.bold ? 2 : 0) + (file.italic ? 1 : 0); };
  int best = score(*chosen);
  const uint32_t count = fontFiles.GetCount();
  for (uint32_t i = 0; i < count; ++i) {
    FontFile* file = nullptr;
    result = fontFiles.GetItem(i, &file);
    if (result != NO_ERROR) return result;
    // An equal score is not enough, so among equal faces the first in the list is kept.
    if ((file->bold && !wantBold) || (file->italic && !wantItalic) || score(*file) <= best) continue;
    // A face named with a style keeps it.
    if ((chosen->bold && !file->bold) || (chosen->italic && !file->italic)) continue;
    if (strncmp(file->name, chosen->name, baseLength) != 0) continue;
    // The same family: the file's name without its style words is the chosen one's base name.
    result = SearchDesiredNameForBoldAndItalic(file->name, &nameBold, &nameItalic, &last);
    if (result != NO_ERROR) return result;
    // Comparing the lengths keeps out longer family names: "Arial Narrow Bold" begins with
    // "Arial", but its base name has 12 characters, not 5.
    if (last == kNotFound || static_cast<size_t>(last) + 1 != baseLength) continue;
    best = score(*file);
    *index = static_cast<int>(i);
  }
  return NO_ERROR;
}

// Tries the Chinese font that fits the character set and then the other one. When neither is
// installed the call succeeds and leaves index and exact as they were, so the caller should set
// them beforehand.
BrmResult DFontManagerZIzuz::MapNonLatinFont(const DFontSpec& spec, unsigned* index, bool* exact) {
  if (index == nullptr) return generalErrInvalidParameter;
  CharacterSet set = spec.characterSet;
  const char* preferred = nullptr;
  if (set == kCharSetDeviceDefault) {
    CharacterSet device = kCharSetLatin;
    if (GetDeviceDefaultCharset(device) == NO_ERROR && device == kCharSetSimplifiedChinese) {
      set = kCharSetSimplifiedChinese;
    } else {
      // A device that reports any set but simplified Chinese, Latin included, is given the
      // traditional font first.
      set = kCharSetTraditionalChinese;
    }
  }
  if (set == kCharSetSimplifiedChinese) preferred = kSimplifiedChineseFont;
  if (set == kCharSetTraditionalChinese) preferred = kTraditionalChineseFont;
  // Sets that are not Chinese have no preferred font, so for them only the simplified one is
  // tried.
  const char* other = set == kCharSetSimplifiedChinese ? kTraditionalChineseFont : kSimplifiedChineseFont;
  for (const char* name : {preferred, other}) {
    if (name == nullptr) continue;
    int found = kNotFoundIndex;
    BrmResult result = SearchForExactMatch(name, &found);
    if (result != NO_ERROR) return result;
    if (found != kNotFoundIndex) {
      *index = static_cast<unsigned>(found);
      if (exact != nullptr) *exact = true;
      return NO_ERROR;
    }
  }
  return NO_ERROR;
}

BrmResult DFontManagerZIzuz::GetMapping(const CharacterSet&, FontMapping** mapping) {
  if (mapping == nullptr) return generalErrInvalidParameter;
  return NO_ERROR;
}

// A name that is not remembered gives a null mapping and no error, so callers must check both. The
// mapping stays owned by the list.
BrmResult DFontManagerZIzuz::GetMapping(const char* name, FontMapping** mapping) {
  if (name == nullptr || mapping == nullptr) return generalErrInvalidParameter;
  *mapping = nullptr;
  uint32_t count = mappings.GetCount();
  for (uint32_t i = 0; i < count; ++i) {
    FontMapping* candidate = nullptr;
    BrmResult result = mappings.GetItem(i, &candidate);
    if (result != NO_ERROR) return result;
    if (strncmp(candidate->name, name, kNameSize) != 0) continue;
    // A hit moves to the end of the list, which keeps the least recently used mapping at index 0
    // for AddMapping to replace.
    result = mappings.DeleteItem(i);
    if (result == NO_ERROR) result = mappings.AddItem(candidate);
    if (result != NO_ERROR) {
      delete candidate;
      return result;
    }
    *mapping = candidate;
    return NO_ERROR;
  }
  return NO_ERROR;
}

BrmResult DFontManagerZIzuz::AddMapping(const char* name, int index, bool exact) {
  if (name == nullptr) return generalErrInvalidParameter;
  FontMapping* mapping = nullptr;
  if (mappings.GetCount() >= kMaxMappings) {
    // When the list is full, the oldest record is taken out and filled again, so no new memory is
    // needed for it.
    BrmResult result = mappings.GetItem(0, &mapping);
    if (result == NO_ERROR) result = mappings.DeleteItem(0);
    if (result != NO_ERROR) return result;
  } else {
    mapping = new (std::nothrow) FontMapping();
    if (mapping == nullptr) return generalErrMemoryError;
  }
  *mapping = FontMapping{};
  BrmCopyFontText(mapping->name, sizeof mapping->name, name);
  mapping->index = index;
  mapping->exact = exact;
  BrmResult result = mappings.AddItem(mapping);
  if (result != NO_ERROR) delete mapping;
  return result;
}

// Also resets the four defaults to 0, a usable index and not the not-found marker. A caller that
// wants them chosen again has to run SetDefaultsForSearch afterwards, as SetFontPath does.
BrmResult DFontManagerZIzuz::ClearFontMappings() {
  uint32_t count = mappings.GetCount();
  for (uint32_t i = 0; i < count; ++i) {
    FontMapping* mapping = nullptr;
    if (mappings.GetItem(i, &mapping) == NO_ERROR) delete mapping;
  }
  mappings.Clear();
  fixedPitchDefault = 0;
  serifDefault = 0;
  sansSerifDefault = 0;
  symbolDefault = 0;
  return NO_ERROR;
}

// Chinese ideographs, their punctuation and the full-width forms do not tell simplified from
// traditional, so the device's set decides, with simplified when the device is Latin or cannot
// say. A character outside the listed ranges, such as Cyrillic 0x0416, counts as Latin.
IBrmFontManager::CharacterSet DFontManagerZIzuz::GetCharacterSet(unsigned short character) {
  if ((character >= 0x3000 && character <= 0x303F) || (character >= 0x4E00 && character <= 0x9FBF) ||
      (character >= 0xFF00 && character <= 0xFFEF)) {
    CharacterSet device = kCharSetLatin;
    if (GetDeviceDefaultCharset(device) != NO_ERROR || device == kCharSetLatin) {
      return kCharSetSimplifiedChinese;
    }
    return device;
  }
  if (character >= 0x0590 && character <= 0x05FF) return kCharSetHebrew;
  if (character >= 0x0600 && character <= 0x06FF) return kCharSetArabic;
  if (character >= 0x0E00 && character <= 0x0E7F) return kCharSetThai;
  return kCharSetLatin;
}

// Returns the loaded font for the index, loading it on first use, with a reference added for the
// caller. Apart from a null argument, a failure is reported as a memory error whatever its cause,
// an index out of range included.
BrmResult DFontManagerZIzuz::LoadFontFamily(unsigned index, IBrmFont** font) {
  if (font == nullptr) return generalErrInvalidParameter;
  LoadedFont* loaded = nullptr;
  uint32_t count = loadedFonts.GetCount();
  for (uint32_t i = 0; i < count && loaded == nullptr; ++i) {
    LoadedFont* candidate = nullptr;
    if (loadedFonts.GetItem(i, &candidate) != NO_ERROR) return generalErrMemoryError;
    if (candidate->index == index) loaded = candidate;
  }
  if (loaded == nullptr && LoadFont(index, &loaded) != NO_ERROR) return generalErrMemoryError;
  if (loaded == nullptr || loaded->font == nullptr) return generalErrMemoryError;
  loaded->font->AddRefFont();
  // The font is marked dirty when the request switches to another family than the last one;
  // repeated requests for the same family skip this.
  if (index != lastFamily) {
    loaded->font->MarkDirty();
    lastFamily = index;
  }
  *font = loaded->font;
  return NO_ERROR;
}

BrmResult DFontManagerZIzuz::LoadFontFamily(IBrmStream*, IBrmFont**) { return generalErrNotImplemented; }

BrmResult DFontManagerZIzuz::LoadFont(unsigned index, LoadedFont** loaded) {
  if (loaded == nullptr) return generalErrInvalidParameter;
  FontFile* file = nullptr;
  BrmResult result = fontFiles.GetItem(index, &file);
  if (result != NO_ERROR) return result;
  LoadedFont* record = nullptr;
  // Hits do not reorder this list, so the record replaced is the one loaded longest ago, not the
  // one least recently used.
  if (loadedFonts.GetCount() >= loadedFontCapacity) {
    result = loadedFonts.GetItem(0, &record);
    if (result == NO_ERROR) result = loadedFonts.DeleteItem(0);
    if (result != NO_ERROR) return result;
    // Gives up only the manager's reference; callers were given their own in LoadFontFamily.
    if (record->font != nullptr) record->font->Release();
    record->font = nullptr;
  } else {
    record = new (std::nothrow) LoadedFont();
    if (record == nullptr) return generalErrMemoryError;
  }
  DFontZIzuz* font = new (std::nothrow) DFontZIzuz();
  if (font == nullptr) {
    // The record is in no list at this point, whether new or taken from index 0, so it must be
    // freed here.
    delete record;
    return generalErrMemoryError;
  }
  result = font->Init(scaler, file->path, file->faceIndex);
  if (result == NO_ERROR) {
    record->font = font;
    record->index = index;
    result = loadedFonts.AddItem(record);
  }
  if (result != NO_ERROR) {
    font->Release();
    delete record;
    return result;
  }
  *loaded = record;
  return NO_ERROR;
}

// Creates a separate font on each call and keeps no record of it. It takes no place in
// loadedFonts, and its only reference belongs to the caller.
BrmResult DFontManagerZIzuz::GetFontInstance(unsigned index, DFontZIzuz** font) {
  if (font == nullptr || index >= fontFiles.GetCount()) return generalErrInvalidParameter;
  FontFile* file = nullptr;
  BrmResult result = fontFiles.GetItem(index, &file);
  if (result != NO_ERROR) return result;
  DFontZIzuz* created = new (std::nothrow) DFontZIzuz();
  if (created == nullptr) return generalErrMemoryError;
  // Written before Init: a caller that gets a failure still releases what it was given.
  *font = created;
  return created->Init(scaler, file->path, file->faceIndex);
}
