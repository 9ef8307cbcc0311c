/*
 * Builds a small presentation stream in memory for tests, along with the offsets and ids a test
 * needs to check what was read from it. BuildSlideDeck writes the master, then the slides, their
 * notes, the document container, and last the persist directory and user edit, which hold offsets
 * of what precedes them. The helpers append records to one shared StreamBuilder, nesting them by
 * pairing Begin with End. Persist ids are one-based positions in persistOffsets, so the order of
 * the pushes must agree with the ids written into the lists. StandardDeckSpec supplies a
 * ready-made input covering the main kinds of slide.
 */
#include "lanternarium-engine/ppt-slide/tests/support/SlideBytes.h"

#include <utility>

namespace lanternarium::test {

namespace {

Bytes TextBody(const SlideText& text) {
  Bytes body;
  for (char16_t c : text.text) {
    // Narrow text keeps only the low byte of each character, so it suits characters up to 0xFF; a
    // higher one would silently turn into another.
    if (text.narrow) {
      body.push_back(static_cast<uint8_t>(c));
    } else {
      Put16(&body, static_cast<uint16_t>(c));
    }
  }
  return body;
}

Bytes U32(uint32_t value) {
  Bytes body;
  Put32(&body, value);
  return body;
}

// TextHeaderAtom, the text and a StyleTextPropAtom of one run each, and a slide-number field.
void AppendText(StreamBuilder* s, const SlideText& text, uint16_t instance, int slideNumberAt) {
  s->Atom(0x0F9F, instance, U32(text.type));
  s->Atom(text.narrow ? 0x0FA8 : 0x0FA0, 0, TextBody(text));
  Bytes style;
  // Both runs count one character more than the text holds, for the closing paragraph mark that is
  // not stored. A text of 5 characters gets runs of 6.
  Put32(&style, static_cast<uint32_t>(text.text.size() + 1));
  Put16(&style, 0);
  Put32(&style, 0);
  Put32(&style, static_cast<uint32_t>(text.text.size() + 1));
  Put32(&style, 0);
  s->Atom(0x0FA1, 0, style);
  // The position is a character index into the text; a negative value writes no field.
  if (slideNumberAt >= 0) s->Atom(0x0FD8, 0, U32(static_cast<uint32_t>(slideNumberAt)));
}

// A null text gives a shape without a text box, as the group's own shape needs.
void AppendShape(StreamBuilder* s, uint32_t shapeId, const SlideText* text, int slideNumberAt) {
  const uint32_t shape = s->Begin(0xF004, 0);
  Bytes fsp = U32(shapeId);
  Put32(&fsp, 0x0A00);
  s->Atom(0xF00A, 2, fsp);
  if (text != nullptr) {
    const uint32_t box = s->Begin(0xF00D, 0);
    AppendText(s, *text, 0, slideNumberAt);
    s->End(box);
  }
  s->Atom(0xF011, 0, Bytes(4, 0));  // client data
  s->End(shape);
}

// A drawing: a group shape of the texts, each in a shape of its own (ids from firstShape on unless
// the text names its own).
// Placeholders of slide-list texts: a shape whose client text box holds only the text's index.
void AppendOutlinePlaceholder(StreamBuilder* s, uint32_t shapeId, uint32_t textIndex) {
  const uint32_t shape = s->Begin(0xF004, 0);
  Bytes fsp = U32(shapeId);
  Put32(&fsp, 0x0A00);
  s->Atom(0xF00A, 2, fsp);
  const uint32_t box = s->Begin(0xF00D, 0);
  // The index must equal the instance that the slide list gives the text's header, since that is
  // what ties this shape to its text.
  s->Atom(0x0F9E, 0, U32(textIndex));
  s->End(box);
  s->End(shape);
}

// The placeholders pointer may stay null only while outlineTexts is 0, because the loop writes
// through it unchecked.
void AppendDrawing(StreamBuilder* s, const std::vector<SlideText>& texts, uint32_t firstShape, int slideNumberAt,
                   size_t outlineTexts = 0, uint32_t firstPlaceholder = 0, std::vector<uint32_t>* placeholders = nullptr) {
  const uint32_t drawing = s->Begin(0x040C, 0);
  const uint32_t dg = s->Begin(0xF002, 0);
  s->Atom(0xF008, 0, Bytes(8, 0));
  const uint32_t group = s->Begin(0xF003, 0);
  AppendShape(s, firstShape, nullptr, -1);  // the group's own shape
  for (size_t k = 0; k < outlineTexts; ++k) {
    AppendOutlinePlaceholder(s, firstPlaceholder + static_cast<uint32_t>(k), static_cast<uint32_t>(k));
    placeholders->push_back(firstPlaceholder + static_cast<uint32_t>(k));
  }
  for (size_t k = 0; k < texts.size(); ++k) {
    // Default ids start one past firstShape, which the group's own shape has taken. With
    // firstShape 2112 the first text gets 2113. A text naming its own id still uses up its
    // position, so later ids do not shift.
    const uint32_t id = texts[k].shapeId != 0 ? texts[k].shapeId : firstShape + 1 + static_cast<uint32_t>(k);
    // Only the first text can carry the slide-number field.
    AppendShape(s, id, &texts[k], k == 0 ? slideNumberAt : -1);
  }
  s->End(group);
  s->End(dg);
  s->End(drawing);
}

Bytes SlideAtomBody(uint32_t masterId, uint32_t notesId, uint16_t flags) {
  Bytes body = U32(1);  // layout
  for (uint8_t placeholder : {13, 14, 0, 0, 0, 0, 0, 0}) body.push_back(placeholder);
  Put32(&body, masterId);
  Put32(&body, notesId);
  Put16(&body, flags);
  Put16(&body, 0);
  return body;
}

Bytes PersistBody(uint32_t persistId, uint32_t texts, uint32_t slideId) {
  Bytes body = U32(persistId);
  Put32(&body, 0);
  Put32(&body, texts);
  Put32(&body, slideId);
  Put32(&body, 0);
  return body;
}

}  // namespace

SlideDeck BuildSlideDeck(const SlideDeckSpec& spec) {
  SlideDeck deck;
  PptFixture& f = deck.fixture;
  StreamBuilder s;
  f.master = s.Begin(0x03F8, 0);
  s.Atom(0x03EF, 0, SlideAtomBody(0, 0, 0));
  // An empty entry writes no atom but still counts, so the instance stays equal to the position in
  // the vector.
  for (size_t k = 0; k < spec.masterStyleAtoms.size(); ++k)
    if (!spec.masterStyleAtoms[k].empty()) s.Atom(0x0FA3, static_cast<uint16_t>(k), spec.masterStyleAtoms[k]);
  for (size_t k = 0; k < spec.masterStyle9Atoms.size(); ++k)
    if (!spec.masterStyle9Atoms[k].empty()) s.Atom(0x0FAD, static_cast<uint16_t>(k), spec.masterStyle9Atoms[k]);
  AppendDrawing(&s, {SlideText{0, u"Master title"}, SlideText{1, u"Master body"}}, 1024, -1);
  s.End(f.master);
  f.persistOffsets.push_back(f.master);
  const uint32_t slideCount = static_cast<uint32_t>(spec.slides.size());
  std::vector<uint32_t> notesPersist(slideCount, 0);
  // Id 1 is the master and 2 to slideCount + 1 are the slides, so notes start right after. With
  // four slides and one note, the note is 6 and the document 7.
  uint32_t nextNotes = 2 + slideCount;
  for (uint32_t k = 0; k < slideCount; ++k) {
    const SlideSpec& slide = spec.slides[k];
    deck.slideIds.push_back(kFirstSlideId + k);
    if (!slide.notes.empty()) notesPersist[k] = nextNotes++;
    const uint32_t container = s.Begin(0x03EE, 0);
    // The notes id 0x100 + k must match the one written in the notes list below; 0 means the slide
    // has no notes.
    s.Atom(0x03EF, 0, SlideAtomBody(kMasterSlideId, notesPersist[k] != 0 ? 0x100 + k : 0, 7));
    if (slide.advanceMilliseconds != 0) {
      Bytes info = U32(slide.advanceMilliseconds);
      Put32(&info, 0);
      info.push_back(0);
      info.push_back(0);
      Put16(&info, 0x0400);
      info.insert(info.end(), {0, 0, 0, 0});
      s.Atom(0x03F9, 0, info);
    }
    // Each slide gets an entry in all three vectors, so they can be indexed like slideIds. An
    // offset of 0 means the slide has no animation.
    deck.placeholderShapes.emplace_back();
    deck.visualShapeAtoms.push_back(0);
    deck.timeNodes2.push_back(0);
    // Ids advance by 64 per slide, which leaves room for the group shape and 63 texts before the
    // next slide's block.
    AppendDrawing(&s, slide.containerTexts, 2048 + 64 * k, -1, slide.outlinePlaceholders ? slide.listTexts.size() : 0,
                  3000 + 64 * k, &deck.placeholderShapes.back());
    if (slide.animatedText >= 0) {
      // After the drawing, time nodes three deep in the slide's binary tags, the innermost targeting the placeholder.
      const uint32_t tags = s.Begin(0x1388, 0);
      const uint32_t tag = s.Begin(0x138A, 0);
      const uint32_t blob = s.Begin(0x138B, 0);
      const uint32_t node0 = s.Begin(0xF144, 0);
      const uint32_t node1 = s.Begin(0xF144, 0);
      deck.timeNodes2.back() = s.Begin(0xF144, 0);
      const uint32_t behaviour = s.Begin(0xF12A, 0);
      const uint32_t element = s.Begin(0xF13C, 0);
      Bytes visual = U32(0);
      Put32(&visual, 0);
      // Same formula as the placeholder ids above: text 1 of the first slide targets shape 3001.
      // The shape exists only if outlinePlaceholders is set and the index lies within listTexts.
      Put32(&visual, 3000 + 64 * k + static_cast<uint32_t>(slide.animatedText));
      Put32(&visual, 0xFFFFFFFF);
      Put32(&visual, 0xFFFFFFFF);
      deck.visualShapeAtoms.back() = s.Atom(0x2AFB, 0, visual);
      // Closes innermost first, the reverse of the order of opening.
      for (uint32_t open : {element, behaviour, deck.timeNodes2.back(), node1, node0, blob, tag, tags}) s.End(open);
    }
    s.End(container);
    f.slideContainers.push_back(container);
    f.persistOffsets.push_back(container);
  }
  // Walks the slides in the order in which notes ids were handed out, so each pushed offset lands
  // at its id.
  for (uint32_t k = 0; k < slideCount; ++k) {
    if (notesPersist[k] == 0) continue;
    const uint32_t notes = s.Begin(0x03F0, 0);
    s.Atom(0x03F1, 0, NotesAtomBody(kFirstSlideId + k));
    AppendDrawing(&s, {SlideText{2, spec.slides[k].notes}}, 4096 + 64 * k, spec.slides[k].notesSlideNumberAt);
    s.End(notes);
    f.notesContainers.push_back(notes);
    f.persistOffsets.push_back(notes);
  }
  // Taken before the document's own offset is pushed, hence the + 1.
  f.documentPersistId = static_cast<uint32_t>(f.persistOffsets.size()) + 1;
  f.documentContainer = s.Begin(0x03E8, 0);
  s.Atom(0x03E9, 1, DocumentAtomBody());
  const uint32_t environment = s.Begin(0x03F2, 0);
  const uint32_t fonts = s.Begin(0x07D5, 0);
  for (size_t k = 0; k < spec.fonts.size(); ++k) {
    Bytes body(68, 0);
    // Names are cut at 32 UTF-16 units, stored low byte first; a shorter one is padded with zeros.
    for (size_t c = 0; c < spec.fonts[k].name.size() && c < 32; ++c) {
      body[2 * c] = static_cast<uint8_t>(spec.fonts[k].name[c]);
      body[2 * c + 1] = static_cast<uint8_t>(spec.fonts[k].name[c] >> 8);
    }
    body[64] = spec.fonts[k].characterSet;
    body[67] = spec.fonts[k].pitchAndFamily;
    // Resizing last lets a spec shorten the record. A length of 20 keeps ten name units and drops
    // the character set and pitch bytes.
    body.resize(spec.fonts[k].bodyLength, 0);
    s.Atom(0x0FB7, static_cast<uint16_t>(k), body);
  }
  s.End(fonts);
  s.End(environment);
  f.masterList = s.Begin(0x0FF0, 1);
  f.masterAtoms.push_back(s.Atom(0x03F3, 0, PersistBody(1, 0, kMasterSlideId)));
  s.End(f.masterList);
  f.slideList = s.Begin(0x0FF0, 0);
  for (uint32_t k = 0; k < slideCount; ++k) {
    const SlideSpec& slide = spec.slides[k];
    f.slideAtoms.push_back(
        s.Atom(0x03F3, 0, PersistBody(2 + k, static_cast<uint32_t>(slide.listTexts.size()), kFirstSlideId + k)));
    // The instance restarts at 0 for each slide, matching the indexes in its outline placeholders.
    for (size_t t = 0; t < slide.listTexts.size(); ++t)
      AppendText(&s, slide.listTexts[t], static_cast<uint16_t>(t), t == 0 ? slide.titleSlideNumberAt : -1);
  }
  s.End(f.slideList);
  f.notesList = s.Begin(0x0FF0, 2);
  for (uint32_t k = 0; k < slideCount; ++k)
    if (notesPersist[k] != 0) f.notesAtoms.push_back(s.Atom(0x03F3, 0, PersistBody(notesPersist[k], 0, 0x100 + k)));
  s.End(f.notesList);
  Bytes info(80, 0);
  // The shown range is stored low byte first, while only the low byte of the flags is kept.
  info[8] = static_cast<uint8_t>(spec.firstShown);
  info[9] = static_cast<uint8_t>(spec.firstShown >> 8);
  info[10] = static_cast<uint8_t>(spec.lastShown);
  info[11] = static_cast<uint8_t>(spec.lastShown >> 8);
  info[76] = static_cast<uint8_t>(spec.slideshowFlags);
  s.Atom(0x0401, 0, info);
  s.Atom(0x03EA, 0, {});
  s.End(f.documentContainer);
  f.persistOffsets.push_back(f.documentContainer);
  // Needs every offset, the document's included, so no container may be added after this.
  f.persistDirectory = s.Atom(0x1772, 0, PersistDirectoryBody(1, f.persistOffsets));
  f.userEdit = s.Atom(0x0FF5, 0, UserEditBody(0, f.persistDirectory, f.documentPersistId, f.documentPersistId));
  f.document = std::move(s.bytes);
  f.currentUser = CurrentUserStream(kPlainUserToken, f.userEdit);
  return deck;
}

SlideDeckSpec StandardDeckSpec() {
  SlideDeckSpec spec;
  SlideSpec listed;
  listed.listTexts = {SlideText{0, u"Listed title"}, SlideText{1, u"First point\rSecond point\vline"}};
  // The second text is narrow: its accented and high characters all lie below 0x100, so one byte
  // each holds them.
  listed.containerTexts = {SlideText{4, u"A text box"}, SlideText{4, u"Caf\u00e9 \u00ff\u0080", true}};
  listed.notes = u"Note of slide X here";
  // Counting from 0, character 14 is the X in the note.
  listed.notesSlideNumberAt = 14;
  listed.advanceMilliseconds = 2500;
  listed.outlinePlaceholders = true;
  listed.animatedText = 1;
  SlideSpec contained;
  contained.containerTexts = {SlideText{0, u"Own title"},  SlideText{0, u"Second title"}, SlideText{1, u"Body one"},
                              SlideText{1, u"Body two"},   SlideText{1, u"Body three"},   SlideText{4, u"Box"},
                              SlideText{5, u"Centred"}};
  SlideSpec untitled;
  untitled.listTexts = {SlideText{1, u"Only a body"}};
  SlideSpec empty;
  // The last slide has no texts, so its drawing holds just the group's own shape.
  spec.slides = {listed, contained, untitled, empty};
  spec.fonts = {FontSpec{u"Arial", 0, 0x22}, FontSpec{u"Times New Roman", 0, 0x12},
                FontSpec{u"Wingdings", 2, 0x02}, FontSpec{u"Cut", 1, 0x31, 20}};
  spec.slideshowFlags = 0x4;
  spec.firstShown = 2;
  spec.lastShown = 3;
  return spec;
}

}  // namespace lanternarium::test
