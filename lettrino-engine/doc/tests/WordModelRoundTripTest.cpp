// Every corpus word document the binary model opens takes a text edit (a marker word at the start of
// its second paragraph, or of its text) and a format edit (the marker made bold), is saved under a new
// name, and is read back: by the model opened afresh (marker and bold), by antiword and wvText (the
// marker, and otherwise the letters they read in the original), and by LibreOffice (the marker inside
// a bold run of its flat ODF text; one office for the plain copies, whose answer is kept between runs,
// one for the protected copy, whose bytes change with every save). Files where a reader fails on the
// original too, or where the edit has no place, are listed with their reason; one summary line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/model/DSelection.h"
#include "lettrino-engine/store/format/DCharFormat.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "lettrino-engine/tests/support/AntiwordText.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lettrino::test {
namespace {

constexpr char16_t kMarker[] = u"Qzxjvk";
constexpr char kMarkerLetters[] = "Qzxjvk";
constexpr unsigned kMarkerLength = 6;
constexpr char kTikaDoc[] = "document/password_tika_binaryrc4.doc";

// Documents where a reader's text of the saved copy may differ from its text of the original beyond
// the marker, and why.
const std::map<std::pair<std::string, std::string>, const char*> kReaderDifferences = {
    {{"document/clusterfuzz-testcase-minimized-POIHWPFFuzzer-4951943183990784.doc", "antiword"},
     "antiword's text of this damaged file changes from run to run"},
    {{"document/footnote.doc", "wv"},
     "wvText shows the comment and the whole endnote of the saved copy; of the original it shows neither"},
    {{"document/clusterfuzz-testcase-minimized-POIHWPFFuzzer-4892412469968896.doc", "wv"},
     "wvText reads the picture captions of the saved copy; it stops before them in the damaged original"},
};

std::string Hex(BrmResult rc) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", rc);
  return code;
}

// A model over a document, its working files in a private folder.
struct TripDocument {
  explicit TripDocument(const std::string& path) : folder(officina::test::MakeTempDir()), extender(folder) {
    file.Init(path.c_str());
  }
  ~TripDocument() { model.CloseFile(); }
  BrmResult Open(const std::string& password) {
    VString text;
    if (!password.empty()) text.Copy(password.c_str(), VString::kEncodingWindows1252);
    unsigned flags = 0;
    return model.OpenFile(&file, &extender, password.empty() ? nullptr : &text, nullptr, nullptr, &flags);
  }
  BrmResult MainText(std::u16string* out) {
    unsigned end = 0;
    BrmResult rc = model.GetDomainRange(kDomainMain, nullptr, &end);
    VString text;
    if (rc == NO_ERROR && end > 0) rc = model.GetText(kDomainMain, 0, end, &text);
    const unsigned short* wide = text.GetWideStringPointer();
    if (rc == NO_ERROR && wide != nullptr)
      out->assign(reinterpret_cast<const char16_t*>(wide), text.GetNumChars());
    return rc;
  }
  BrmResult Select(unsigned start, unsigned end) {
    DSelection selection{start, end};
    return model.SetSelection(kDomainMain, 1, &selection, static_cast<SelectionSourceType>(1), kNoLimit, kNoLimit);
  }
  // The marker and a space typed at the position, in a change of its own.
  BrmResult TypeMarker(unsigned at) {
    const std::u16string typed = std::u16string(kMarker) + u" ";
    VString string;
    string.SetString(reinterpret_cast<const unsigned short*>(typed.data()), static_cast<unsigned>(typed.size()),
                     VString::kEncodingUTF16LE);
    BrmResult rc = model.SetDataDomain(kDomainMain);
    if (rc == NO_ERROR) rc = model.StartLinkedChange(kChangeText, true);
    DSelection document{at, at}, story{at, at};
    if (rc == NO_ERROR) rc = model.EditText(&document, &story, &string, model.GetDataChangeMessage(), 0);
    if (rc == NO_ERROR) rc = model.BroadcastDataChange();
    if (rc == NO_ERROR) rc = model.EndLinkedChange();
    return rc;
  }
  BrmResult Embolden(unsigned at) {
    DCharFormat format;
    format.bold = 1;
    format.SetAttributeChange(DCharFormat::kBold, true);
    const BrmResult rc = Select(at, at + kMarkerLength);
    return rc == NO_ERROR ? model.SetCharacterFormat(&format) : rc;
  }
  BrmResult IsBold(unsigned at, bool* bold) {
    DCharFormat format;
    BrmResult rc = Select(at, at + kMarkerLength);
    if (rc == NO_ERROR) rc = model.GetCharacterFormat(kDomainMain, &format);
    *bold = format.bold == 1;
    return rc;
  }

  std::string folder;
  FakeExtender extender;
  VFile file;
  DWordModel model;
};

// Where the marker goes: the start of the second paragraph, else of the text; a paragraph start
// outside fields. Returns false when there is none.
bool MarkerPlace(const std::u16string& text, unsigned* at) {
  std::vector<unsigned> starts;
  int fieldDepth = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    const bool paragraphStart = i == 0 || text[i - 1] == u'\r';
    if (paragraphStart && fieldDepth == 0) starts.push_back(static_cast<unsigned>(i));
    if (c == 0x13) ++fieldDepth;
    if (c == 0x15 && fieldDepth > 0) --fieldDepth;
  }
  if (starts.empty()) return false;
  // The second paragraph when it is the next one after the first, else the first place found.
  const size_t firstMark = text.find(u'\r');
  for (unsigned s : starts) {
    if (firstMark != std::u16string::npos && s == firstMark + 1) {
      *at = s;
      return true;
    }
  }
  *at = starts.front();
  return true;
}

// Damaged documents whose edit the model refuses, with the code and why.
const std::map<std::string, std::pair<BrmResult, const char*>> kEditsRefused = {
    {"document/clusterfuzz-testcase-minimized-POIHWPFFuzzer-6610789829836800.doc",
     {0x0737030E, "fuzzer-damaged table row: the bold run reaches a cell index past its row's count"}},
};

// One corpus document's trip.
struct Trip {
  std::string name;      // below the corpus folder
  std::string original;  // path
  std::string saved;     // path of the saved copy
  std::string password;
  std::string readable;  // the saved copy as the readers take it (decrypted when protected)
};

// The "read" answer: per file index and reader, "text ..." or "failed ...".
std::map<std::pair<size_t, std::string>, std::string> ParsePeers(const std::string& folder) {
  std::map<std::pair<size_t, std::string>, std::string> answers;
  std::ifstream in(folder + "/peers.txt");
  std::string line;
  while (std::getline(in, line)) {
    const size_t a = line.find('\t'), b = line.find('\t', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    answers[{std::stoul(line.substr(0, a)), line.substr(a + 1, b - a - 1)}] = line.substr(b + 1);
  }
  return answers;
}

// The letters of a reading with the first marker taken out; false when it has none.
bool WithoutMarker(const std::string& reading, std::string* rest) {
  if (reading.compare(0, 5, "text ") != 0) return false;
  *rest = reading.substr(5);
  const size_t at = rest->find(kMarkerLetters);
  if (at == std::string::npos) return false;
  rest->erase(at, kMarkerLength);
  return true;
}

// A stable folder in the build tree for the saved copies, emptied, so that the oracles' answers for
// the same bytes are found in their cache on the next run.
std::string CopiesFolder() {
  const std::string scratch = officina::test::MakeTempDir();
  const std::string folder = scratch.substr(0, scratch.rfind('/')) + "/word_round_trip_copies";
  ::rmdir(scratch.c_str());
  ::mkdir(folder.c_str(), 0700);
  for (const std::string& name : officina::test::FilesIn(folder)) ::unlink((folder + "/" + name).c_str());
  return folder;
}

// Documents LibreOffice reads in one office and fails on in another (it stops while storing them, at
// times on a busy machine): their reading is asked apart from the others', whose answer the committed
// store keeps.
const std::set<std::string> kOfficeUnsettled = {"document/FloatingPictures.doc"};

// A damaged original antiword reads other letters of from run to run: it is read apart as well.
const std::set<std::string> kReadersUnsettled = {
    "document/clusterfuzz-testcase-minimized-POIHWPFFuzzer-4951943183990784.doc"};

// LibreOffice's reading of each file (one office): path -> (letters or "failed ...", bold letters).
// Kept answers only for files whose reading does not change from run to run.
using Readings = std::map<std::string, std::pair<std::string, std::string>>;
Readings OfficeReadings(const std::vector<std::string>& files, bool kept) {
  Readings readings;
  if (files.empty()) return readings;
  std::vector<std::string> args{"office"};
  args.insert(args.end(), files.begin(), files.end());
  const std::string script = officina::test::SourceDir() + "/lettrino-engine/doc/tests/round_trip_peers.py";
  std::string out;
  EXPECT_EQ(officina::test::RunPythonCached(script, args, &out, kept), 0) << out;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t a = line.find('\t'), b = line.find('\t', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    readings[line.substr(0, a)] = {line.substr(a + 1, b - a - 1), line.substr(b + 1)};
  }
  return readings;
}

std::string FlatName(const std::string& name) {
  std::string flat;
  for (char c : name) flat += (c == '/' || c == '&' || c == '=' || c == ' ') ? '_' : c;
  return flat;
}

TEST(WordModelRoundTrip, EveryCorpusDocumentTakesATextAndAFormatEditAndIsReadBack) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus (../shared/corpus) is absent";
  const std::string copies = CopiesFolder();
  std::vector<Trip> trips;
  std::string listed, failures;
  size_t refused = 0;
  for (const std::string& path : officina::test::CorpusFiles({".doc"})) {
    const std::string name = path.substr(corpus.size() + 1);
    SCOPED_TRACE(name);
    Trip trip{name, path, copies + "/" + FlatName(name), name == kTikaDoc ? "tika" : "", ""};
    TripDocument doc(path);
    const BrmResult opened = doc.Open(trip.password);
    if (opened != NO_ERROR) {
      // The open corpus test lists each refusal with its reason.
      ++refused;
      continue;
    }
    std::u16string text;
    unsigned at = 0;
    if (doc.MainText(&text) != NO_ERROR || !MarkerPlace(text, &at)) {
      failures += "\n  " + name + ": no paragraph starts outside fields; no place for the edit";
      continue;
    }
    BrmResult rc = doc.TypeMarker(at);
    if (rc != NO_ERROR) {
      failures += "\n  " + name + ": the marker was not typed, " + Hex(rc);
      continue;
    }
    rc = doc.Embolden(at);
    if (rc != NO_ERROR) {
      const auto known = kEditsRefused.find(name);
      if (known != kEditsRefused.end() && known->second.first == rc)
        listed += "\n  " + name + ": " + known->second.second + " (" + Hex(rc) + ")";
      else
        failures += "\n  " + name + ": the marker was not made bold, " + Hex(rc);
      continue;
    }
    VFile target;
    rc = target.Init(trip.saved.c_str());
    if (rc == NO_ERROR) rc = doc.model.SaveFileAs(&target, false);
    if (rc != NO_ERROR) {
      failures += "\n  " + name + ": save as failed, " + Hex(rc);
      continue;
    }
    // The saved copy, opened afresh, holds the marker in its place, bold.
    TripDocument reopened(trip.saved);
    std::u16string again;
    bool bold = false;
    rc = reopened.Open(trip.password);
    if (rc == NO_ERROR) rc = reopened.MainText(&again);
    if (rc == NO_ERROR) rc = reopened.IsBold(at, &bold);
    if (rc != NO_ERROR) {
      failures += "\n  " + name + ": the saved copy does not open or read, " + Hex(rc);
      continue;
    }
    if (again.compare(at, kMarkerLength, kMarker) != 0) failures += "\n  " + name + ": reopened without the marker";
    if (!bold) failures += "\n  " + name + ": reopened with the marker not bold";
    trips.push_back(trip);
  }

  // antiword and wvText, on every original and saved copy: the plain ones in one run, whose answer the
  // committed store keeps; the unsettled ones in a second and the protected ones (a fresh salt every
  // save) in a third, whose answers it does not keep.
  const auto isPlain = [](const Trip& t) { return t.password.empty(); };
  const auto readersSettled = [](const Trip& t) { return kReadersUnsettled.count(t.name) == 0; };
  const auto plainEnd = std::stable_partition(trips.begin(), trips.end(), isPlain);
  const auto settledEnd = std::stable_partition(trips.begin(), plainEnd, readersSettled);
  const size_t plain = static_cast<size_t>(plainEnd - trips.begin());
  const size_t settledPlain = static_cast<size_t>(settledEnd - trips.begin());
  std::map<std::pair<size_t, std::string>, std::string> peers;
  std::string peersFolder;
  for (const auto& [from, to] : {std::make_pair(size_t{0}, settledPlain), std::make_pair(settledPlain, plain),
                                 std::make_pair(plain, trips.size())}) {
    if (from == to) continue;
    std::vector<std::string> args{"read", officina::test::kOracleOutputFolder};
    for (size_t k = from; k < to; ++k)
      args.insert(args.end(), {trips[k].original, trips[k].password, trips[k].saved, trips[k].password});
    peersFolder = officina::test::RunPythonCachedFolder(
        officina::test::SourceDir() + "/lettrino-engine/doc/tests/round_trip_peers.py", args, from == 0);
    ASSERT_NE(peersFolder, "");
    for (const auto& [key, answer] : ParsePeers(peersFolder)) peers[{key.first + 2 * from, key.second}] = answer;
  }
  size_t peerReads = 0;
  for (size_t k = 0; k < trips.size(); ++k) {
    Trip& t = trips[k];
    t.readable = t.saved;
    if (!t.password.empty()) {
      // LibreOffice reads the decryption, kept beside the copies under a stable name.
      std::vector<uint8_t> bytes;
      t.readable = copies + "/decrypted_" + FlatName(t.name);
      if (!officina::test::ReadFileBytes(peersFolder + "/" + std::to_string(2 * (k - plain) + 1) + ".doc", &bytes) ||
          !officina::test::WriteFileBytes(t.readable, bytes))
        failures += "\n  " + t.name + ": the saved copy does not decrypt";
    }
    for (const char* reader : {"antiword", "wv"}) {
      const auto original = peers.find({2 * k, reader});
      const auto saved = peers.find({2 * k + 1, reader});
      if (original == peers.end() || saved == peers.end()) {
        failures += "\n  " + t.name + ": no " + reader + " answer";
        continue;
      }
      if (original->second.compare(0, 5, "text ") != 0) {
        listed += "\n  " + t.name + ": " + reader + " cannot read the original (" + original->second + ")";
        continue;
      }
      std::string rest;
      if (!WithoutMarker(saved->second, &rest)) {
        failures += "\n  " + t.name + ": " + reader + " does not read the marker (" + saved->second.substr(0, 60) + ")";
        continue;
      }
      ++peerReads;
      if (rest == original->second.substr(5)) continue;
      const auto known = kReaderDifferences.find({t.name, reader});
      if (known != kReaderDifferences.end())
        listed += "\n  " + t.name + ": " + known->second;
      else
        failures += "\n  " + t.name + ": " + reader + " reads other letters than in the original besides the marker";
    }
  }

  // LibreOffice: every saved copy read in one office; the protected ones' decryptions (whose bytes
  // change with every save) and the unsettled documents in a second, whose answer is not kept.
  size_t officeReads = 0;
  if (officina::test::LibreOfficeAvailable()) {
    const auto settled = [&](size_t k) { return k < plain && kOfficeUnsettled.count(trips[k].name) == 0; };
    std::vector<std::string> inputs[2];
    for (size_t k = 0; k < trips.size(); ++k) inputs[settled(k) ? 0 : 1].push_back(trips[k].readable);
    Readings readings = OfficeReadings(inputs[0], true);
    readings.merge(OfficeReadings(inputs[1], false));
    // A copy the office failed on is read again, alone with its original, in a fresh office (a loaded
    // machine's office sometimes fails a file it reads in every other run).
    std::vector<std::string> again[2];
    for (size_t k = 0; k < trips.size(); ++k) {
      const Trip& t = trips[k];
      const auto found = readings.find(t.readable);
      if (found == readings.end() || found->second.first.compare(0, 7, "failed ") == 0)
        again[settled(k) ? 0 : 1].insert(again[settled(k) ? 0 : 1].end(), {t.readable, t.original});
    }
    Readings retried = OfficeReadings(again[0], true);
    retried.merge(OfficeReadings(again[1], false));
    const auto readOf = [](const Readings& answers, const std::string& path) {
      const auto found = answers.find(path);
      return found != answers.end() && found->second.first.compare(0, 7, "failed ") != 0 ? &found->second : nullptr;
    };
    for (const Trip& t : trips) {
      const auto* reading = readOf(readings, t.readable);
      if (reading == nullptr) reading = readOf(retried, t.readable);
      if (reading == nullptr) {
        if (readOf(retried, t.original) != nullptr)
          failures += "\n  " + t.name + ": LibreOffice reads the original but not the saved copy";
        else
          listed += "\n  " + t.name + ": LibreOffice cannot read the original";
      } else if (reading->first.find(kMarkerLetters) == std::string::npos) {
        failures += "\n  " + t.name + ": LibreOffice does not read the marker";
      } else if (reading->second.find(kMarkerLetters) == std::string::npos) {
        failures += "\n  " + t.name + ": LibreOffice reads the marker not bold";
      } else {
        ++officeReads;
      }
    }
  } else {
    std::printf("%s\n", officina::test::kLibreOfficeAbsent);
  }

  std::printf("%zu documents edited, saved and reopened with the bold marker (%zu refused at open); "
              "%zu antiword/wvText readings and %zu LibreOffice readings show the marker%s%s\n",
              trips.size(), refused, peerReads, officeReads, listed.empty() ? "" : "; listed:", listed.c_str());
  EXPECT_EQ(failures, "");
}

}  // namespace
}  // namespace lettrino::test
