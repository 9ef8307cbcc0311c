// The built-in styles the styles part knows: their ids with their locale style ids (sorted without
// regard to case), and the sixteen styles a user can apply although the document does not define
// them, with the XML each adds to the part.
#include "lettrino-engine/docx-parts/DXmlStylesPart.h"

namespace lettrino {

// Each row pairs a style id, as it stands in w:styleId, with a locale style id. A new row has to
// go in at its place by case-insensitive order: "NormalWeb" stands before "NoSpacing" because r
// comes before s, whereas a plain strcmp would put the capital S first. In the same way "Heading9"
// comes before "HTMLAcronym", and "TOC9" before "TOCHeading", since digits sort before letters.
// The numbers do not follow the row order and have gaps; 105, for example, is not used. The values
// 0 for "Normal" and 65 for "DefaultParagraphFont" are repeated as constants where styles are
// added.
const DXmlStylesPart::BuiltInId DXmlStylesPart::mXMLStyleNamesByStyleId[] = {
    {"BalloonText", 153},
    {"Bibliography", 156},
    {"BlockText", 84},
    {"BodyText", 66},
    {"BodyText2", 80},
    {"BodyText3", 81},
    {"BodyTextFirstIndent", 77},
    {"BodyTextFirstIndent2", 78},
    {"BodyTextIndent", 67},
    {"BodyTextIndent2", 82},
    {"BodyTextIndent3", 83},
    {"BookTitle", 157},
    {"Caption", 34},
    {"Closing", 63},
    {"CommentReference", 39},
    {"CommentSubject", 106},
    {"CommentText", 30},
    {"Date", 76},
    {"DefaultParagraphFont", 65},
    {"DocumentMap", 89},
    {"E-mailSignature", 91},
    {"Emphasis", 88},
    {"EndnoteReference", 42},
    {"EndnoteText", 43},
    {"EnvelopeAddress", 36},
    {"EnvelopeReturn", 37},
    {"FollowedHyperlink", 86},
    {"Footer", 32},
    {"FootnoteReference", 38},
    {"FootnoteText", 29},
    {"Header", 31},
    {"Heading1", 1},
    {"Heading2", 2},
    {"Heading3", 3},
    {"Heading4", 4},
    {"Heading5", 5},
    {"Heading6", 6},
    {"Heading7", 7},
    {"Heading8", 8},
    {"Heading9", 9},
    {"HTMLAcronym", 95},
    {"HTMLAddress", 96},
    {"HTMLCite", 97},
    {"HTMLCode", 98},
    {"HTMLDefinition", 99},
    {"HTMLKeyboard", 100},
    {"HTMLPreformatted", 101},
    {"HTMLSample", 102},
    {"HTMLTypewriter", 103},
    {"HTMLVariable", 104},
    {"Hyperlink", 85},
    {"Index1", 10},
    {"Index2", 11},
    {"Index3", 12},
    {"Index4", 13},
    {"Index5", 14},
    {"Index6", 15},
    {"Index7", 16},
    {"Index8", 17},
    {"Index9", 18},
    {"IndexHeading", 33},
    {"IntenseEmphasis", 158},
    {"IntenseQuote", 159},
    {"IntenseReference", 160},
    {"LineNumber", 40},
    {"List", 47},
    {"List2", 50},
    {"List3", 51},
    {"List4", 52},
    {"List5", 53},
    {"ListBullet", 48},
    {"ListBullet2", 54},
    {"ListBullet3", 55},
    {"ListBullet4", 56},
    {"ListBullet5", 57},
    {"ListContinue", 68},
    {"ListContinue2", 69},
    {"ListContinue3", 70},
    {"ListContinue4", 71},
    {"ListContinue5", 72},
    {"ListNumber", 49},
    {"ListNumber2", 58},
    {"ListNumber3", 59},
    {"ListNumber4", 60},
    {"ListNumber5", 61},
    {"ListParagraph", 161},
    {"MacroText", 45},
    {"MessageHeader", 73},
    {"NoList", 107},
    {"Normal", 0},
    {"NormalIndent", 28},
    {"NormalWeb", 94},
    {"NoSpacing", 162},
    {"NoteHeading", 79},
    {"PageNumber", 41},
    {"PlaceholderText", 163},
    {"PlainText", 90},
    {"Quote", 164},
    {"Salutation", 75},
    {"Signature", 64},
    {"Strong", 87},
    {"Subtitle", 74},
    {"SubtleEmphasis", 165},
    {"SubtleReference", 166},
    {"TableGrid", 154},
    {"TableofAuthorities", 44},
    {"TableofFigures", 35},
    {"Title", 62},
    {"TOAHeading", 46},
    {"TOC1", 19},
    {"TOC2", 20},
    {"TOC3", 21},
    {"TOC4", 22},
    {"TOC5", 23},
    {"TOC6", 24},
    {"TOC7", 25},
    {"TOC8", 26},
    {"TOC9", 27},
    {"TOCHeading", 167},
    {"z-BottomofForm", 93},
    {"z-TopofForm", 92},
};
// A row holds the locale style id, the style id, the kind and the XML to insert. Kind 1 is a lone
// paragraph style and kind 2 a lone character style; kind 5 is a paragraph style whose string also
// carries its linked character style, as Heading1 does with Heading1Char. The number and id have
// to agree with the row in mXMLStyleNamesByStyleId. AddStyleInternal derives the needed bases from
// kind and text, so a style based on Normal must spell that element exactly as the others do, with
// no space before the slash. The adjacent literals join without a separator, so blanks at their
// edges count.
const DXmlStylesPart::DefaultStyle DXmlStylesPart::mDefaultStyles[] = {
    {157, "BookTitle", 2,
     "<w:style w:type=\"character\" w:styleId=\"BookTitle\"><w:name w:val=\"Book Title\"/><w:basedOn w:val=\"Defa"
     "ultParagraphFont\"/><w:uiPriority w:val=\"33\"/><w:qFormat/><w:rPr><w:b/><w:bCs/><w:smallCaps/><w:spaci"
     "ng w:val=\"5\"/></w:rPr></w:style>"},
    {88, "Emphasis", 2,
     "<w:style w:type=\"character\" w:styleId=\"Emphasis\"><w:name w:val=\"Emphasis\"/><w:basedOn w:val=\"Default"
     "ParagraphFont\"/><w:uiPriority w:val=\"20\"/><w:qFormat/><w:rPr><w:i/><w:iCs/></w:rPr></w:style>"},
    {1, "Heading1", 5,
     "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/><w:basedOn w:val=\"Normal"
     "\"/><w:next w:val=\"Normal\"/><w:link w:val=\"Heading1Char\"/><w:uiPriority w:val=\"9\"/><w:qFormat/><w:pPr"
     "><w:keepNext/><w:keepLines/><w:spacing w:before=\"480\" w:after=\"0\"/><w:outlineLvl w:val=\"0\"/></w:pPr>"
     "<w:rPr><w:rFonts w:asciiTheme=\"majorHAnsi\" w:eastAsiaTheme=\"majorEastAsia\" w:hAnsiTheme=\"majorHAnsi\""
     " w:cstheme=\"majorBidi\"/><w:b/><w:bCs/><w:color w:val=\"365F91\" w:themeColor=\"accent1\" w:themeShade=\"B"
     "F\"/><w:sz w:val=\"28\"/><w:szCs w:val=\"28\"/></w:rPr></w:style><w:style w:type=\"character\" w:customStyl"
     "e=\"1\" w:styleId=\"Heading1Char\"><w:name w:val=\"Heading 1 Char\"/><w:basedOn w:val=\"DefaultParagraphFon"
     "t\"/><w:link w:val=\"Heading1\"/><w:uiPriority w:val=\"9\"/><w:rPr><w:rFonts w:asciiTheme=\"majorHAnsi\" w:"
     "eastAsiaTheme=\"majorEastAsia\" w:hAnsiTheme=\"majorHAnsi\" w:cstheme=\"majorBidi\"/><w:b/><w:bCs/><w:colo"
     "r w:val=\"365F91\" w:themeColor=\"accent1\" w:themeShade=\"BF\"/><w:sz w:val=\"28\"/><w:szCs w:val=\"28\"/></w"
     ":rPr></w:style>"},
    {2, "Heading2", 5,
     "<w:style w:type=\"paragraph\" w:styleId=\"Heading2\"><w:name w:val=\"heading 2\"/><w:basedOn w:val=\"Normal"
     "\"/><w:next w:val=\"Normal\"/><w:link w:val=\"Heading2Char\"/><w:uiPriority w:val=\"9\"/><w:unhideWhenUsed/"
     "><w:qFormat/><w:pPr><w:keepNext/><w:keepLines/><w:spacing w:before=\"200\" w:after=\"0\"/><w:outlineLvl "
     "w:val=\"1\"/></w:pPr><w:rPr><w:rFonts w:asciiTheme=\"majorHAnsi\" w:eastAsiaTheme=\"majorEastAsia\" w:hAns"
     "iTheme=\"majorHAnsi\" w:cstheme=\"majorBidi\"/><w:b/><w:bCs/><w:color w:val=\"4F81BD\" w:themeColor=\"accen"
     "t1\"/><w:sz w:val=\"26\"/><w:szCs w:val=\"26\"/></w:rPr></w:style><w:style w:type=\"character\" w:customSty"
     "le=\"1\" w:styleId=\"Heading2Char\"><w:name w:val=\"Heading 2 Char\"/><w:basedOn w:val=\"DefaultParagraphFo"
     "nt\"/><w:link w:val=\"Heading2\"/><w:uiPriority w:val=\"9\"/><w:rPr><w:rFonts w:asciiTheme=\"majorHAnsi\" w"
     ":eastAsiaTheme=\"majorEastAsia\" w:hAnsiTheme=\"majorHAnsi\" w:cstheme=\"majorBidi\"/><w:b/><w:bCs/><w:col"
     "or w:val=\"4F81BD\" w:themeColor=\"accent1\"/><w:sz w:val=\"26\"/><w:szCs w:val=\"26\"/></w:rPr></w:style>"},
    {158, "IntenseEmphasis", 2,
     "<w:style w:type=\"character\" w:styleId=\"IntenseEmphasis\"><w:name w:val=\"Intense Emphasis\"/><w:basedOn"
     " w:val=\"DefaultParagraphFont\"/><w:uiPriority w:val=\"21\"/><w:qFormat/><w:rPr><w:b/><w:bCs/><w:i/><w:i"
     "Cs/><w:color w:val=\"4F81BD\" w:themeColor=\"accent1\"/></w:rPr></w:style>"},
    {159, "IntenseQuote", 5,
     "<w:style w:type=\"paragraph\" w:styleId=\"IntenseQuote\"><w:name w:val=\"Intense Quote\"/><w:basedOn w:val"
     "=\"Normal\"/><w:next w:val=\"Normal\"/><w:link w:val=\"IntenseQuoteChar\"/><w:uiPriority w:val=\"30\"/><w:qF"
     "ormat/><w:pPr><w:pBdr><w:bottom w:val=\"single\" w:sz=\"4\" w:space=\"4\" w:color=\"4F81BD\" w:themeColor=\"a"
     "ccent1\"/></w:pBdr><w:spacing w:before=\"200\" w:after=\"280\"/><w:ind w:left=\"936\" w:right=\"936\"/></w:pP"
     "r><w:rPr><w:b/><w:bCs/><w:i/><w:iCs/><w:color w:val=\"4F81BD\" w:themeColor=\"accent1\"/></w:rPr></w:sty"
     "le><w:style w:type=\"character\" w:customStyle=\"1\" w:styleId=\"IntenseQuoteChar\"><w:name w:val=\"Intense"
     " Quote Char\"/><w:basedOn w:val=\"DefaultParagraphFont\"/><w:link w:val=\"IntenseQuote\"/><w:uiPriority w"
     ":val=\"30\"/><w:rPr><w:b/><w:bCs/><w:i/><w:iCs/><w:color w:val=\"4F81BD\" w:themeColor=\"accent1\"/></w:rP"
     "r></w:style>"},
    {160, "IntenseReference", 2,
     "<w:style w:type=\"character\" w:styleId=\"IntenseReference\"><w:name w:val=\"Intense Reference\"/><w:based"
     "On w:val=\"DefaultParagraphFont\"/><w:uiPriority w:val=\"32\"/><w:qFormat/><w:rPr><w:b/><w:bCs/><w:small"
     "Caps/><w:color w:val=\"C0504D\" w:themeColor=\"accent2\"/><w:spacing w:val=\"5\"/><w:u w:val=\"single\"/></w"
     ":rPr></w:style>"},
    {161, "ListParagraph", 1,
     "<w:style w:type=\"paragraph\" w:styleId=\"ListParagraph\"><w:name w:val=\"List Paragraph\"/><w:basedOn w:v"
     "al=\"Normal\"/><w:uiPriority w:val=\"34\"/><w:qFormat/><w:pPr><w:ind w:left=\"720\"/><w:contextualSpacing/"
     "></w:pPr></w:style>"},
    {162, "NoSpacing", 1,
     "<w:style w:type=\"paragraph\" w:styleId=\"NoSpacing\"><w:name w:val=\"No Spacing\"/><w:uiPriority w:val=\"1"
     "\"/><w:qFormat/><w:pPr><w:spacing w:before=\"0\" w:after=\"0\"/></w:pPr></w:style>"},
    {0, "Normal", 1,
     "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/><w:qFormat/></w"
     ":style>"},
    {164, "Quote", 5,
     "<w:style w:type=\"paragraph\" w:styleId=\"Quote\"><w:name w:val=\"Quote\"/><w:basedOn w:val=\"Normal\"/><w:n"
     "ext w:val=\"Normal\"/><w:link w:val=\"QuoteChar\"/><w:uiPriority w:val=\"29\"/><w:qFormat/><w:rPr><w:i/><w"
     ":iCs/><w:color w:val=\"000000\" w:themeColor=\"text1\"/></w:rPr></w:style><w:style w:type=\"character\" w:"
     "customStyle=\"1\" w:styleId=\"QuoteChar\"><w:name w:val=\"Quote Char\"/><w:basedOn w:val=\"DefaultParagraph"
     "Font\"/><w:link w:val=\"Quote\"/><w:uiPriority w:val=\"29\"/><w:rPr><w:i/><w:iCs/><w:color w:val=\"000000\""
     " w:themeColor=\"text1\"/></w:rPr></w:style>"},
    {87, "Strong", 2,
     "<w:style w:type=\"character\" w:styleId=\"Strong\"><w:name w:val=\"Strong\"/><w:basedOn w:val=\"DefaultPara"
     "graphFont\"/><w:uiPriority w:val=\"22\"/><w:qFormat/><w:rPr><w:b/><w:bCs/></w:rPr></w:style>"},
    {74, "Subtitle", 5,
     "<w:style w:type=\"paragraph\" w:styleId=\"Subtitle\"><w:name w:val=\"Subtitle\"/><w:basedOn w:val=\"Normal\""
     "/><w:next w:val=\"Normal\"/><w:link w:val=\"SubtitleChar\"/><w:uiPriority w:val=\"11\"/><w:qFormat/><w:pPr"
     "><w:numPr><w:ilvl w:val=\"1\"/></w:numPr></w:pPr><w:rPr><w:rFonts w:asciiTheme=\"majorHAnsi\" w:eastAsia"
     "Theme=\"majorEastAsia\" w:hAnsiTheme=\"majorHAnsi\" w:cstheme=\"majorBidi\"/><w:i/><w:iCs/><w:color w:val="
     "\"4F81BD\" w:themeColor=\"accent1\"/><w:spacing w:val=\"15\"/><w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/></w:rP"
     "r></w:style><w:style w:type=\"character\" w:customStyle=\"1\" w:styleId=\"SubtitleChar\"><w:name w:val=\"Su"
     "btitle Char\"/><w:basedOn w:val=\"DefaultParagraphFont\"/><w:link w:val=\"Subtitle\"/><w:uiPriority w:val"
     "=\"11\"/><w:rPr><w:rFonts w:asciiTheme=\"majorHAnsi\" w:eastAsiaTheme=\"majorEastAsia\" w:hAnsiTheme=\"majo"
     "rHAnsi\" w:cstheme=\"majorBidi\"/><w:i/><w:iCs/><w:color w:val=\"4F81BD\" w:themeColor=\"accent1\"/><w:spac"
     "ing w:val=\"15\"/><w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/></w:rPr></w:style>"},
    {165, "SubtleEmphasis", 2,
     "<w:style w:type=\"character\" w:styleId=\"SubtleEmphasis\"><w:name w:val=\"Subtle Emphasis\"/><w:basedOn w"
     ":val=\"DefaultParagraphFont\"/><w:uiPriority w:val=\"19\"/><w:qFormat/><w:rPr><w:i/><w:iCs/><w:color w:v"
     "al=\"808080\" w:themeColor=\"text1\" w:themeTint=\"7F\"/></w:rPr></w:style>"},
    {166, "SubtleReference", 2,
     "<w:style w:type=\"character\" w:styleId=\"SubtleReference\"><w:name w:val=\"Subtle Reference\"/><w:basedOn"
     " w:val=\"DefaultParagraphFont\"/><w:uiPriority w:val=\"31\"/><w:qFormat/><w:rPr><w:smallCaps/><w:color w"
     ":val=\"C0504D\" w:themeColor=\"accent2\"/><w:u w:val=\"single\"/></w:rPr></w:style>"},
    {62, "Title", 5,
     "<w:style w:type=\"paragraph\" w:styleId=\"Title\"><w:name w:val=\"Title\"/><w:basedOn w:val=\"Normal\"/><w:n"
     "ext w:val=\"Normal\"/><w:link w:val=\"TitleChar\"/><w:uiPriority w:val=\"10\"/><w:qFormat/><w:pPr><w:pBdr>"
     "<w:bottom w:val=\"single\" w:sz=\"8\" w:space=\"4\" w:color=\"4F81BD\" w:themeColor=\"accent1\"/></w:pBdr><w:s"
     "pacing w:before=\"0\" w:after=\"300\"/><w:contextualSpacing/></w:pPr><w:rPr><w:rFonts w:asciiTheme=\"majo"
     "rHAnsi\" w:eastAsiaTheme=\"majorEastAsia\" w:hAnsiTheme=\"majorHAnsi\" w:cstheme=\"majorBidi\"/><w:color w:"
     "val=\"17365D\" w:themeColor=\"text2\" w:themeShade=\"BF\"/><w:spacing w:val=\"5\"/><w:kern w:val=\"28\"/><w:sz"
     " w:val=\"52\"/><w:szCs w:val=\"52\"/></w:rPr></w:style><w:style w:type=\"character\" w:customStyle=\"1\" w:s"
     "tyleId=\"TitleChar\"><w:name w:val=\"Title Char\"/><w:basedOn w:val=\"DefaultParagraphFont\"/><w:link w:va"
     "l=\"Title\"/><w:uiPriority w:val=\"10\"/><w:rPr><w:rFonts w:asciiTheme=\"majorHAnsi\" w:eastAsiaTheme=\"maj"
     "orEastAsia\" w:hAnsiTheme=\"majorHAnsi\" w:cstheme=\"majorBidi\"/><w:color w:val=\"17365D\" w:themeColor=\"t"
     "ext2\" w:themeShade=\"BF\"/><w:spacing w:val=\"5\"/><w:kern w:val=\"28\"/><w:sz w:val=\"52\"/><w:szCs w:val=\""
     "52\"/></w:rPr></w:style>"},
};
// Kept apart from mDefaultStyles, which has no row for this id, so it can be added only through
// AddDefaultParagraphFontStyle; AddStyleInternal would not find it. The character styles among the
// built-in ones name it as their base, so it goes in before them. It has no w:basedOn itself and
// thus ends their chains. Its w:styleId must stay the same as the name passed to StoreName and the
// one those styles refer to. The inserted length comes from strlen, so the terminating zero stays
// out of the part.
const char DXmlStylesPart::kDefaultParagraphFontXml[] = "<w:style w:type=\"character\" w:default=\"1\" w:styleId=\"DefaultParagraphFont\"><w:name w:val=\"Default Paragraph Font\" /><w:uiPriority w:val=\"1\" /><w:semiHidden /><w:unhideWhenUsed /></w:style>";

// The length of the array follows from its initialisers, so the count has to be taken after the
// definition, where the type is complete. It comes to 121 rows at present and adjusts itself when
// a row is added or removed. As a constant expression it is set before any dynamic initialisation
// runs, so code that runs during start-up can already rely on it.
const unsigned DXmlStylesPart::mXmlStylesCount = sizeof(mXMLStyleNamesByStyleId) / sizeof(mXMLStyleNamesByStyleId[0]);
// This is the bound of the search loops in AddNormalStyle and AddStyleInternal, 16 at present, so
// a new row is found without any other change. An element holds pointers to its strings rather
// than the text, so the length of the XML has no influence on the division.
const unsigned DXmlStylesPart::mDefaultStylesCount = sizeof(mDefaultStyles) / sizeof(mDefaultStyles[0]);

}  // namespace lettrino
