// The child sequences of the chart schema's elements, and a check of written chart XML against
// them: each child must be one its parent allows, in the sequence's order, and only the repeatable
// ones may stand more than once.
#pragma once

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "package/xml/DXMLTokenizer.h"

namespace xlx_chart_schema {

// Names joined by '|' share one place of the sequence (a choice).
inline const std::map<std::string, std::vector<std::string>>& Sequences() {
  // The children that all four axis kinds begin with. c:crosses and c:crossesAt are alternatives
  // and share the last place.
  static const std::vector<std::string> kAxisHead = {
      "c:axId", "c:scaling", "c:delete", "c:axPos", "c:majorGridlines", "c:minorGridlines", "c:title",
      "c:numFmt", "c:majorTickMark", "c:minorTickMark", "c:tickLblPos", "c:spPr", "c:txPr", "c:crossAx",
      "c:crosses|c:crossesAt"};
  // Builds one axis sequence as shared head, own tail, then c:extLst, which closes it. The head is
  // static, so the lambda can use it without a capture.
  auto axis = [](std::vector<std::string> tail) {
    std::vector<std::string> all = kAxisHead;
    all.insert(all.end(), tail.begin(), tail.end());
    all.push_back("c:extLst");
    return all;
  };
  // The position of a name in its vector is its rank, so moving an entry changes which documents
  // pass. An element without an entry here, such as c:spPr, has its children left unchecked. The
  // map is built on the first call and shared afterwards.
  static const std::map<std::string, std::vector<std::string>> kSequences = {
      {"c:chartSpace",
       {"c:date1904", "c:lang", "c:roundedCorners", "mc:AlternateContent", "c:style", "c:clrMapOvr", "c:pivotSource",
        "c:protection", "c:chart", "c:spPr", "c:txPr", "c:externalData", "c:printSettings", "c:userShapes",
        "c:extLst"}},
      {"c:chart",
       {"c:title", "c:autoTitleDeleted", "c:pivotFmts", "c:view3D", "c:floor", "c:sideWall", "c:backWall",
        "c:plotArea", "c:legend", "c:plotVisOnly", "c:dispBlanksAs", "c:showDLblsOverMax", "c:extLst"}},
      {"c:plotArea",
       {"c:layout",
        "c:areaChart|c:area3DChart|c:lineChart|c:line3DChart|c:stockChart|c:radarChart|c:scatterChart|c:pieChart|"
        "c:pie3DChart|c:doughnutChart|c:barChart|c:bar3DChart|c:ofPieChart|c:surfaceChart|c:surface3DChart|"
        "c:bubbleChart",
        "c:valAx|c:catAx|c:dateAx|c:serAx", "c:dTable", "c:spPr", "c:extLst"}},
      {"c:barChart",
       {"c:barDir", "c:grouping", "c:varyColors", "c:ser", "c:dLbls", "c:gapWidth", "c:overlap", "c:serLines",
        "c:axId", "c:extLst"}},
      {"c:bar3DChart",
       {"c:barDir", "c:grouping", "c:varyColors", "c:ser", "c:dLbls", "c:gapWidth", "c:gapDepth", "c:shape",
        "c:axId", "c:extLst"}},
      {"c:lineChart",
       {"c:grouping", "c:varyColors", "c:ser", "c:dLbls", "c:dropLines", "c:hiLowLines", "c:upDownBars",
        "c:marker", "c:smooth", "c:axId", "c:extLst"}},
      {"c:line3DChart",
       {"c:grouping", "c:varyColors", "c:ser", "c:dLbls", "c:dropLines", "c:gapDepth", "c:axId", "c:extLst"}},
      {"c:areaChart", {"c:grouping", "c:varyColors", "c:ser", "c:dLbls", "c:dropLines", "c:axId", "c:extLst"}},
      {"c:area3DChart",
       {"c:grouping", "c:varyColors", "c:ser", "c:dLbls", "c:dropLines", "c:gapDepth", "c:axId", "c:extLst"}},
      {"c:pieChart", {"c:varyColors", "c:ser", "c:dLbls", "c:firstSliceAng", "c:extLst"}},
      {"c:pie3DChart", {"c:varyColors", "c:ser", "c:dLbls", "c:extLst"}},
      {"c:doughnutChart", {"c:varyColors", "c:ser", "c:dLbls", "c:firstSliceAng", "c:holeSize", "c:extLst"}},
      {"c:scatterChart", {"c:scatterStyle", "c:varyColors", "c:ser", "c:dLbls", "c:axId", "c:extLst"}},
      {"c:stockChart", {"c:ser", "c:dLbls", "c:dropLines", "c:hiLowLines", "c:upDownBars", "c:axId", "c:extLst"}},
      // The series of every group in one order: each group's own sequence is a subsequence of it.
      {"c:ser",
       {"c:idx", "c:order", "c:tx", "c:spPr", "c:invertIfNegative", "c:pictureOptions", "c:marker", "c:explosion",
        "c:dPt", "c:dLbls", "c:trendline", "c:errBars", "c:cat", "c:xVal", "c:val", "c:yVal", "c:smooth",
        "c:shape", "c:bubbleSize", "c:bubble3D", "c:extLst"}},
      {"c:catAx", axis({"c:auto", "c:lblAlgn", "c:lblOffset", "c:tickLblSkip", "c:tickMarkSkip", "c:noMultiLvlLbl"})},
      {"c:valAx", axis({"c:crossBetween", "c:majorUnit", "c:minorUnit", "c:dispUnits"})},
      {"c:dateAx", axis({"c:auto", "c:lblOffset", "c:baseTimeUnit", "c:majorUnit", "c:majorTimeUnit", "c:minorUnit",
                         "c:minorTimeUnit"})},
      {"c:serAx", axis({"c:tickLblSkip", "c:tickMarkSkip"})},
      {"c:scaling", {"c:logBase", "c:orientation", "c:max", "c:min", "c:extLst"}},
      {"c:title", {"c:tx", "c:layout", "c:overlay", "c:spPr", "c:txPr", "c:extLst"}},
      {"c:legend", {"c:legendPos", "c:legendEntry", "c:layout", "c:overlay", "c:spPr", "c:txPr", "c:extLst"}},
      {"c:view3D", {"c:rotX", "c:hPercent", "c:rotY", "c:depthPercent", "c:rAngAx", "c:perspective", "c:extLst"}},
      {"c:upDownBars", {"c:gapWidth", "c:upBars", "c:downBars", "c:extLst"}},
      {"c:marker", {"c:symbol", "c:size", "c:spPr", "c:extLst"}},
      {"c:numRef", {"c:f", "c:numCache", "c:extLst"}},
      {"c:strRef", {"c:f", "c:strCache", "c:extLst"}},
      {"c:numCache", {"c:formatCode", "c:ptCount", "c:pt", "c:extLst"}},
      {"c:strCache", {"c:ptCount", "c:pt", "c:extLst"}},
      {"c:pt", {"c:v"}},
      {"c:errBars",
       {"c:errDir", "c:errBarType", "c:errValType", "c:noEndCap", "c:plus", "c:minus", "c:val", "c:spPr",
        "c:extLst"}},
  };
  return kSequences;
}

// The names hold under whichever parent they appear. Chart groups not listed, such as c:areaChart,
// may stand once in a row in a plot area, while c:barChart and c:lineChart may repeat.
inline const std::set<std::string>& Repeatable() {
  static const std::set<std::string> kRepeatable = {"c:ser", "c:axId", "c:pt", "c:dPt", "c:trendline", "c:errBars",
                                                    "c:legendEntry", "c:serLines", "c:valAx", "c:catAx",
                                                    "c:dateAx", "c:serAx", "c:barChart", "c:lineChart"};
  return kRepeatable;
}

// Returns the index of the slot that holds the name, or -1 when the parent does not allow it.
// Whole names are compared, so c:val does not match c:valAx.
inline int Place(const std::vector<std::string>& sequence, const std::string& name) {
  for (size_t k = 0; k < sequence.size(); ++k) {
    const std::string& slot = sequence[k];
    size_t start = 0;
    // Cuts the slot at each bar. For c:crosses|c:crossesAt the bar is at 9, so the first piece is
    // characters 0 to 8 and the next starts at 10. Either name gives place 14 in an axis.
    while (start <= slot.size()) {
      const size_t bar = slot.find('|', start);
      const std::string choice = slot.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
      if (choice == name) return static_cast<int>(k);
      if (bar == std::string::npos) break;
      start = bar + 1;
    }
  }
  return -1;
}

// The faults of a chart part, one text each; none for a part that keeps every sequence.
inline std::vector<std::string> Faults(const std::string& xml) {
  // One element whose end tag has not come yet. Its place is the furthest one its accepted
  // children have reached, and last is the child that reached it. Starting at -1 lets the first
  // child stand at any place.
  struct Open {
    std::string name;
    int place = -1;
    std::string last;
  };
  std::vector<std::string> faults;
  std::vector<Open> stack;
  DXMLTokenizer tokenizer;
  size_t offset = 0;
  struct Source {
    const std::string* xml;
    size_t* offset;
  } source{&xml, &offset};
  // The lambda captures nothing so that it can serve as a plain callback. The text and the read
  // position reach it through the context pointer.
  auto read = [](void* context, unsigned count, char* buffer, unsigned* size) -> unsigned {
    auto* s = static_cast<Source*>(context);
    // Limits the copy to what is left of the text. At the end this is 0, and a read of zero bytes
    // that still returns success marks the end of input.
    const size_t n = std::min<size_t>(count, s->xml->size() - *s->offset);
    std::copy(s->xml->data() + *s->offset, s->xml->data() + *s->offset + n, buffer);
    *s->offset += n;
    *size = static_cast<unsigned>(n);
    return 0;
  };
  if (tokenizer.Initialize(read, &source) != 0) return {"tokenizer"};
  DXMLTokenizerItem item{};
  for (;;) {
    const unsigned parsed = tokenizer.ParseItem(&item);
    if (parsed == xmlTokenizerEndOfInput) break;
    if (parsed != xmlTokenizerOK) {
      faults.push_back("parse error");
      // A parse error ends the walk, and the faults gathered before it are still returned.
      break;
    }
    // An empty element is checked as a child like a start tag, but it is not pushed below because
    // no end tag will follow to pop it.
    const bool start = item.type == xmlItemStartTag || item.type == xmlItemEmptyElementTag;
    if (item.type == xmlItemEndTag) {
      if (!stack.empty()) stack.pop_back();
      continue;
    }
    if (!start) continue;
    // A part in the chart's default namespace names its elements without a prefix.
    std::string name(item.text, item.length);
    // The tables are keyed by prefixed names, so the c: is added before any lookup.
    if (name.find(':') == std::string::npos) name = "c:" + name;
    if (!stack.empty()) {
      Open& parent = stack.back();
      auto found = Sequences().find(parent.name);
      if (found != Sequences().end()) {
        const int place = Place(found->second, name);
        if (place < 0) {
          faults.push_back(name + " is no child of " + parent.name);
        } else if (place < parent.place) {
          // A child placed before one already seen. In c:numCache, c:pt has place 2 and c:ptCount
          // place 1, so a count after a point gives "c:ptCount after c:pt in c:numCache". The
          // parent's place stays at 2, and later children are measured against that.
          faults.push_back(name + " after " + parent.last + " in " + parent.name);
        } else if (place == parent.place && name == parent.last && Repeatable().count(name) == 0) {
          // Reached for the same name at the same place. Different names sharing a place pass,
          // which is what lets a c:lineChart follow a c:barChart in one plot area.
          faults.push_back(name + " twice in " + parent.name);
        } else {
          parent.place = place;
          parent.last = name;
        }
      }
    }
    // Pushed even when it was faulty or unknown, so that its end tag pops the right entry. The
    // push may move the stack's storage, so the parent reference above must not be used after it.
    if (item.type == xmlItemStartTag) stack.push_back(Open{name, -1, ""});
  }
  return faults;
}

}  // namespace xlx_chart_schema
