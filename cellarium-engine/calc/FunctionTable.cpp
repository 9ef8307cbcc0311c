/*
 * Maps each function number of the binary workbook format to a name, an argument range, flags,
 * token classes and, where the engine can compute the function, a handler. The names are
 * compile-time constants that the constant table refers to, and a row's position is its function
 * number, so expr_func_row needs only a bounds check and an index. expr_func_takes_reference
 * answers a narrower question from its own switch over the same numbers, so a change to the table
 * has to be carried into that switch by hand. xls_expr_func_error stores the error value for a
 * function that has no evaluator.
 */
#include "cellarium-engine/calc/FunctionTable.h"

#include "cellarium-engine/calc/AsciiUcs2.h"
#include "cellarium-engine/functions/Handlers.h"

namespace {

// The names stand in function number order, one for each table row: COUNT is 0, IF is 1, and so on
// up to RTD at 379. The rows refer to the texts through .units, so the constants sit at namespace
// scope, where they have static storage like the table itself. COUNT also shows the usual list
// shape: 1 to 30 arguments but a single class "R", so the class string must not be indexed by
// argument number beyond the class count in the row.
constexpr auto kCOUNT = AsciiUcs2Text("COUNT");
// Two to three arguments, because the last branch may be left out. The classes "VRR" ask for the
// condition as a plain value but let both branches stay references, so a branch that names a range
// is not reduced to one value by its token class.
constexpr auto kIF = AsciiUcs2Text("IF");
// A row with the fixed-arguments flag has the same minimum and maximum, here 1 and 1. The file
// format stores such a call without an argument count, so the number in the row is what tells how
// many operands belong to the call. A wrong count would shift the operands of the rest of the
// formula.
constexpr auto kISNA = AsciiUcs2Text("ISNA");
constexpr auto kISERROR = AsciiUcs2Text("ISERROR");
constexpr auto kSUM = AsciiUcs2Text("SUM");
constexpr auto kAVERAGE = AsciiUcs2Text("AVERAGE");
constexpr auto kMIN = AsciiUcs2Text("MIN");
constexpr auto kMAX = AsciiUcs2Text("MAX");
// ROW and COLUMN accept 0 or 1 argument, so code that handles them must cope with an empty
// argument list. Together with ROWS and COLUMNS they are the four rows whose last field is 1;
// these functions depend on where a reference lies or how large it is, not on what its cells
// contain.
constexpr auto kROW = AsciiUcs2Text("ROW");
constexpr auto kCOLUMN = AsciiUcs2Text("COLUMN");
// Functions without arguments (NA, PI, TRUE, FALSE, RAND, NOW, TODAY) have the counts 0 and 0, a
// class count of 0 and nullptr instead of a class string. The class count therefore has to be
// checked before the string is read.
constexpr auto kNA = AsciiUcs2Text("NA");
// Two classes serve 2 to 30 arguments: "V" for the rate and "R" for the first cash flow. A call
// such as NPV(0.1, A1, B1, C1) has four arguments, two more than the string has letters. CHOOSE
// and SUBTOTAL have the same shape.
constexpr auto kNPV = AsciiUcs2Text("NPV");
constexpr auto kSTDEV = AsciiUcs2Text("STDEV");
// The first of the rows without a handler. The row still has to exist, because its position
// carries the number 13 and its name and counts describe the call. expr_read_formula reports a
// call to a function without evaluator through its unsupported output, not through its result
// code.
constexpr auto kDOLLAR = AsciiUcs2Text("DOLLAR");
constexpr auto kFIXED = AsciiUcs2Text("FIXED");
constexpr auto kSIN = AsciiUcs2Text("SIN");
constexpr auto kCOS = AsciiUcs2Text("COS");
constexpr auto kTAN = AsciiUcs2Text("TAN");
constexpr auto kATAN = AsciiUcs2Text("ATAN");
constexpr auto kPI = AsciiUcs2Text("PI");
constexpr auto kSQRT = AsciiUcs2Text("SQRT");
constexpr auto kEXP = AsciiUcs2Text("EXP");
constexpr auto kLN = AsciiUcs2Text("LN");
constexpr auto kLOG10 = AsciiUcs2Text("LOG10");
constexpr auto kABS = AsciiUcs2Text("ABS");
// The neighbours from SQRT to INT and ROUND have handlers, while SIGN has the same one-value shape
// but nullptr. Whether a function can be computed is thus decided row by row and cannot be
// inferred from its flags or counts.
constexpr auto kINT = AsciiUcs2Text("INT");
constexpr auto kSIGN = AsciiUcs2Text("SIGN");
constexpr auto kROUND = AsciiUcs2Text("ROUND");
// Two to three arguments but only the two classes "VR": the value looked for, then a range. The
// optional third argument has no letter of its own. Unlike HLOOKUP and VLOOKUP, LOOKUP has no
// handler and does not appear in expr_func_takes_reference.
constexpr auto kLOOKUP = AsciiUcs2Text("LOOKUP");
// One of three rows with result class 'R', next to OFFSET and INDIRECT: the result can be a
// reference that an outer function goes on to use as a range. Its row also carries the volatile
// flag, and expr_func_takes_reference accepts its first argument.
constexpr auto kINDEX = AsciiUcs2Text("INDEX");
constexpr auto kREPT = AsciiUcs2Text("REPT");
constexpr auto kMID = AsciiUcs2Text("MID");
constexpr auto kLEN = AsciiUcs2Text("LEN");
constexpr auto kVALUE = AsciiUcs2Text("VALUE");
constexpr auto kTRUE = AsciiUcs2Text("TRUE");
constexpr auto kFALSE = AsciiUcs2Text("FALSE");
// AND and OR take a list of 1 to 30 arguments of class "R", so a whole range can be one argument,
// while NOT takes exactly one value. The difference matters when a row is copied as a pattern for
// a new logical function.
constexpr auto kAND = AsciiUcs2Text("AND");
constexpr auto kOR = AsciiUcs2Text("OR");
constexpr auto kNOT = AsciiUcs2Text("NOT");
constexpr auto kMOD = AsciiUcs2Text("MOD");
// The database functions share one shape: exactly three arguments with the classes "RRR", for the
// table, the field and the criteria. They do not form one run of numbers: 40 to 45 and 47 are
// here, and 189, 195, 196, 199 and 235 follow much later.
constexpr auto kDCOUNT = AsciiUcs2Text("DCOUNT");
constexpr auto kDSUM = AsciiUcs2Text("DSUM");
constexpr auto kDAVERAGE = AsciiUcs2Text("DAVERAGE");
constexpr auto kDMIN = AsciiUcs2Text("DMIN");
constexpr auto kDMAX = AsciiUcs2Text("DMAX");
constexpr auto kDSTDEV = AsciiUcs2Text("DSTDEV");
// VAR is number 46 and lies inside the run of database functions, yet it takes a plain list of 1
// to 30 arguments. This is why the switch in expr_func_takes_reference names 40 to 45 and then 47
// instead of a closed range.
constexpr auto kVAR = AsciiUcs2Text("VAR");
constexpr auto kDVAR = AsciiUcs2Text("DVAR");
constexpr auto kTEXT = AsciiUcs2Text("TEXT");
// LINEST, TREND, LOGEST and GROWTH have result class 'A', since they yield a block of values and
// not a single one. They differ in the third argument: TREND and GROWTH take a range there
// ("RRRV"), LINEST and LOGEST a plain value ("RRVV").
constexpr auto kLINEST = AsciiUcs2Text("LINEST");
constexpr auto kTREND = AsciiUcs2Text("TREND");
constexpr auto kLOGEST = AsciiUcs2Text("LOGEST");
constexpr auto kGROWTH = AsciiUcs2Text("GROWTH");
// The first of the macro sheet functions. Their rows have -1 for both argument counts, no result
// class, no class string and no handler. Since -1 is not a usable limit, the flag has to be looked
// at before a call's argument count is compared with the row. The rows keep their places so that
// later numbers still match.
constexpr auto kGOTO = AsciiUcs2Text("GOTO");
constexpr auto kHALT = AsciiUcs2Text("HALT");
constexpr auto kRETURN = AsciiUcs2Text("RETURN");
// PV, FV, NPER and PMT share one shape: 3 to 5 arguments, all of class "V". As the class string
// has five letters, the two optional arguments have classes of their own, unlike in the list
// functions, where one letter stands for many arguments.
constexpr auto kPV = AsciiUcs2Text("PV");
constexpr auto kFV = AsciiUcs2Text("FV");
constexpr auto kNPER = AsciiUcs2Text("NPER");
constexpr auto kPMT = AsciiUcs2Text("PMT");
// One argument more than its neighbours, 3 to 6, because the last one is a starting guess for the
// search. The class string is six letters long to match.
constexpr auto kRATE = AsciiUcs2Text("RATE");
constexpr auto kMIRR = AsciiUcs2Text("MIRR");
// The cash flows are a range ("R") and the optional guess is a value ("V"). IRR is listed in
// expr_func_takes_reference for argument 0, whereas MIRR, whose classes also begin with "R", is
// not listed there and has no handler.
constexpr auto kIRR = AsciiUcs2Text("IRR");
// Volatile: its result can change although no cell it depends on has changed, so an ordinary
// dependency check would not find it out of date. Of the three volatile functions without
// arguments, NOW and TODAY have a handler and RAND has none.
constexpr auto kRAND = AsciiUcs2Text("RAND");
// The classes are "VRR", but expr_func_takes_reference answers true only for argument 1, the range
// searched. The match type at argument 2 has class 'R' in the table and still gets false, which
// shows that the switch cannot be replaced by a look at the class string.
constexpr auto kMATCH = AsciiUcs2Text("MATCH");
constexpr auto kDATE = AsciiUcs2Text("DATE");
constexpr auto kTIME = AsciiUcs2Text("TIME");
constexpr auto kDAY = AsciiUcs2Text("DAY");
constexpr auto kMONTH = AsciiUcs2Text("MONTH");
constexpr auto kYEAR = AsciiUcs2Text("YEAR");
// The only date part function from DAY to SECOND with a second argument, which selects how the
// days are numbered. It therefore has the variable-arguments flag with 1 to 2, while the others
// are fixed at 1.
constexpr auto kWEEKDAY = AsciiUcs2Text("WEEKDAY");
constexpr auto kHOUR = AsciiUcs2Text("HOUR");
constexpr auto kMINUTE = AsciiUcs2Text("MINUTE");
constexpr auto kSECOND = AsciiUcs2Text("SECOND");
constexpr auto kNOW = AsciiUcs2Text("NOW");
constexpr auto kAREAS = AsciiUcs2Text("AREAS");
// ROWS and COLUMNS need exactly one reference, unlike ROW and COLUMN, which may stand without one.
// All four are named for argument 0 in expr_func_takes_reference.
constexpr auto kROWS = AsciiUcs2Text("ROWS");
constexpr auto kCOLUMNS = AsciiUcs2Text("COLUMNS");
// Takes a reference and four plain values ("RVVVV") and returns a reference, so it can stand where
// an outer function expects a range. The last two of its 3 to 5 arguments are optional.
constexpr auto kOFFSET = AsciiUcs2Text("OFFSET");
constexpr auto kABSREF = AsciiUcs2Text("ABSREF");
constexpr auto kRELREF = AsciiUcs2Text("RELREF");
constexpr auto kARGUMENT = AsciiUcs2Text("ARGUMENT");
// SEARCH and FIND have identical counts and classes, 2 to 3 values, but only FIND (124) has a
// handler. A formula with SEARCH is therefore one that calls a function without evaluator.
constexpr auto kSEARCH = AsciiUcs2Text("SEARCH");
// Class "A" for the argument and 'A' for the result: the whole block goes in and a whole block
// comes out. With class "V" the argument would be reduced to a single value before the function
// saw it.
constexpr auto kTRANSPOSE = AsciiUcs2Text("TRANSPOSE");
constexpr auto kERROR = AsciiUcs2Text("ERROR");
constexpr auto kSTEP = AsciiUcs2Text("STEP");
constexpr auto kTYPE = AsciiUcs2Text("TYPE");
constexpr auto kECHO = AsciiUcs2Text("ECHO");
constexpr auto kSETNAME = AsciiUcs2Text("SETNAME");
constexpr auto kCALLER = AsciiUcs2Text("CALLER");
constexpr auto kDEREF = AsciiUcs2Text("DEREF");
constexpr auto kWINDOWS = AsciiUcs2Text("WINDOWS");
constexpr auto kSERIESSUM = AsciiUcs2Text("SERIESSUM");
constexpr auto kDOCUMENTS = AsciiUcs2Text("DOCUMENTS");
// A dot in a function name becomes an underscore in the constant's name. The text itself keeps the
// dot, since the text is the function's name and the identifier is only a label within this
// source.
constexpr auto kACTIVE_CELL = AsciiUcs2Text("ACTIVE.CELL");
constexpr auto kSELECTION = AsciiUcs2Text("SELECTION");
constexpr auto kRESULT = AsciiUcs2Text("RESULT");
constexpr auto kATAN2 = AsciiUcs2Text("ATAN2");
constexpr auto kASIN = AsciiUcs2Text("ASIN");
constexpr auto kACOS = AsciiUcs2Text("ACOS");
// Two classes for 2 to 30 arguments: the index is a value and the choices are references, so
// CHOOSE(2, A1:A3, B1:B3) can pass on a whole range. The result class is 'V', unlike that of
// INDEX.
constexpr auto kCHOOSE = AsciiUcs2Text("CHOOSE");
// HLOOKUP and VLOOKUP share the classes "VRRV" and 3 to 4 arguments. Only argument 1, the table
// searched, counts as a reference in expr_func_takes_reference; the row or column number at
// argument 2 does not, although its class is 'R' as well.
constexpr auto kHLOOKUP = AsciiUcs2Text("HLOOKUP");
constexpr auto kVLOOKUP = AsciiUcs2Text("VLOOKUP");
constexpr auto kLINKS = AsciiUcs2Text("LINKS");
constexpr auto kINPUT = AsciiUcs2Text("INPUT");
// Class "R" where most of the other IS functions have "V". ISREF has to see the reference itself;
// if the operand were turned into the cell's value first, there would be nothing left to test.
constexpr auto kISREF = AsciiUcs2Text("ISREF");
constexpr auto kGET_FORMULA = AsciiUcs2Text("GET.FORMULA");
constexpr auto kGET_NAME = AsciiUcs2Text("GET.NAME");
constexpr auto kSET_VALUE = AsciiUcs2Text("SET.VALUE");
// One to two arguments, as the base may be left out, while LN and LOG10 are fixed at one. A LOG
// call thus carries its own argument count in the tokens and the other two do not.
constexpr auto kLOG = AsciiUcs2Text("LOG");
constexpr auto kEXEC = AsciiUcs2Text("EXEC");
constexpr auto kCHAR = AsciiUcs2Text("CHAR");
constexpr auto kLOWER = AsciiUcs2Text("LOWER");
constexpr auto kUPPER = AsciiUcs2Text("UPPER");
constexpr auto kPROPER = AsciiUcs2Text("PROPER");
// LEFT and RIGHT may omit the number of characters (1 to 2 arguments), but MID is fixed at three.
// The classes are all "V", so a range given as text is taken as a single value.
constexpr auto kLEFT = AsciiUcs2Text("LEFT");
constexpr auto kRIGHT = AsciiUcs2Text("RIGHT");
constexpr auto kEXACT = AsciiUcs2Text("EXACT");
constexpr auto kTRIM = AsciiUcs2Text("TRIM");
constexpr auto kREPLACE = AsciiUcs2Text("REPLACE");
// Three to four values; the optional last one says which occurrence to replace. REPLACE, just
// before it, has the same class string "VVVV" but is fixed at four arguments, so the two rows
// differ only in flag, minimum, name and handler.
constexpr auto kSUBSTITUTE = AsciiUcs2Text("SUBSTITUTE");
constexpr auto kCODE = AsciiUcs2Text("CODE");
constexpr auto kNAMES = AsciiUcs2Text("NAMES");
constexpr auto kDIRECTORY = AsciiUcs2Text("DIRECTORY");
constexpr auto kFIND = AsciiUcs2Text("FIND");
// Volatile, with 1 to 2 arguments: the kind of information as a value, then an optional reference.
// No handler is present, so the flag describes the function even though the engine does not
// compute it.
constexpr auto kCELL = AsciiUcs2Text("CELL");
constexpr auto kISERR = AsciiUcs2Text("ISERR");
constexpr auto kISTEXT = AsciiUcs2Text("ISTEXT");
constexpr auto kISNUMBER = AsciiUcs2Text("ISNUMBER");
constexpr auto kISBLANK = AsciiUcs2Text("ISBLANK");
// T and N have class "R" for their single argument, unlike the IS functions just before them. A
// reference therefore reaches the handler as a reference, but expr_func_takes_reference still
// answers false for 130 and 131.
constexpr auto kT = AsciiUcs2Text("T");
constexpr auto kN = AsciiUcs2Text("N");
// Numbers 132 to 139 are the file functions of macro sheets, from FOPEN to FPOS. The worksheet
// functions resume with DATEVALUE at 140, so macro and worksheet numbers are interleaved and the
// kind of a function has to be read from its flags, not from a range of numbers.
constexpr auto kFOPEN = AsciiUcs2Text("FOPEN");
constexpr auto kFCLOSE = AsciiUcs2Text("FCLOSE");
constexpr auto kFSIZE = AsciiUcs2Text("FSIZE");
constexpr auto kFREADLN = AsciiUcs2Text("FREADLN");
constexpr auto kFREAD = AsciiUcs2Text("FREAD");
constexpr auto kFWRITELN = AsciiUcs2Text("FWRITELN");
constexpr auto kFWRITE = AsciiUcs2Text("FWRITE");
constexpr auto kFPOS = AsciiUcs2Text("FPOS");
constexpr auto kDATEVALUE = AsciiUcs2Text("DATEVALUE");
constexpr auto kTIMEVALUE = AsciiUcs2Text("TIMEVALUE");
constexpr auto kSLN = AsciiUcs2Text("SLN");
constexpr auto kSYD = AsciiUcs2Text("SYD");
// Four to five values with five class letters. SLN and SYD, just before it, are fixed at 3 and 4.
// DB (247) has the same counts and classes as DDB but no handler.
constexpr auto kDDB = AsciiUcs2Text("DDB");
constexpr auto kGET_DEF = AsciiUcs2Text("GET.DEF");
constexpr auto kREFTEXT = AsciiUcs2Text("REFTEXT");
constexpr auto kTEXTREF = AsciiUcs2Text("TEXTREF");
// The argument is text that names a reference, so the cells it leads to cannot be seen from the
// formula's tokens, which is why the function counts as volatile. The result class is 'R'. It is a
// worksheet function that stands between macro functions on both sides.
constexpr auto kINDIRECT = AsciiUcs2Text("INDIRECT");
constexpr auto kREGISTER = AsciiUcs2Text("REGISTER");
constexpr auto kCALL = AsciiUcs2Text("CALL");
constexpr auto kADD_BAR = AsciiUcs2Text("ADD.BAR");
constexpr auto kADD_MENU = AsciiUcs2Text("ADD.MENU");
constexpr auto kADD_COMMAND = AsciiUcs2Text("ADD.COMMAND");
constexpr auto kENABLE_COMMAND = AsciiUcs2Text("ENABLE.COMMAND");
constexpr auto kCHECK_COMMAND = AsciiUcs2Text("CHECK.COMMAND");
constexpr auto kRENAME_COMMAND = AsciiUcs2Text("RENAME.COMMAND");
constexpr auto kSHOW_BAR = AsciiUcs2Text("SHOW.BAR");
constexpr auto kDELETE_MENU = AsciiUcs2Text("DELETE.MENU");
constexpr auto kDELETE_COMMAND = AsciiUcs2Text("DELETE.COMMAND");
constexpr auto kGET_CHART_ITEM = AsciiUcs2Text("GET.CHART.ITEM");
constexpr auto kDIALOG_BOX = AsciiUcs2Text("DIALOG.BOX");
constexpr auto kCLEAN = AsciiUcs2Text("CLEAN");
// MDETERM reduces an array to one number, so its argument class is "A" but its result class is
// 'V'. MINVERSE and MMULT, the next two, take arrays too and also return one.
constexpr auto kMDETERM = AsciiUcs2Text("MDETERM");
constexpr auto kMINVERSE = AsciiUcs2Text("MINVERSE");
constexpr auto kMMULT = AsciiUcs2Text("MMULT");
constexpr auto kFILES = AsciiUcs2Text("FILES");
// IPMT and PPMT take 4 to 6 values, one more than PMT at both ends, for the period they are asked
// about. Neither has a handler, although PMT does, so a formula that mixes them with PMT is still
// not fully computable.
constexpr auto kIPMT = AsciiUcs2Text("IPMT");
constexpr auto kPPMT = AsciiUcs2Text("PPMT");
constexpr auto kCOUNTA = AsciiUcs2Text("COUNTA");
constexpr auto kCANCELKEY = AsciiUcs2Text("CANCELKEY");
constexpr auto kFOR = AsciiUcs2Text("FOR");
constexpr auto kWHILE = AsciiUcs2Text("WHILE");
constexpr auto kBREAK = AsciiUcs2Text("BREAK");
constexpr auto kNEXT = AsciiUcs2Text("NEXT");
constexpr auto kINITIATE = AsciiUcs2Text("INITIATE");
constexpr auto kREQUEST = AsciiUcs2Text("REQUEST");
constexpr auto kPOKE = AsciiUcs2Text("POKE");
constexpr auto kEXECUTE = AsciiUcs2Text("EXECUTE");
constexpr auto kTERMINATE = AsciiUcs2Text("TERMINATE");
constexpr auto kRESTART = AsciiUcs2Text("RESTART");
constexpr auto kHELP = AsciiUcs2Text("HELP");
constexpr auto kGET_BAR = AsciiUcs2Text("GET.BAR");
constexpr auto kPRODUCT = AsciiUcs2Text("PRODUCT");
constexpr auto kFACT = AsciiUcs2Text("FACT");
constexpr auto kGET_CELL = AsciiUcs2Text("GET.CELL");
constexpr auto kGET_WORKSPACE = AsciiUcs2Text("GET.WORKSPACE");
constexpr auto kGET_WINDOW = AsciiUcs2Text("GET.WINDOW");
constexpr auto kGET_DOCUMENT = AsciiUcs2Text("GET.DOCUMENT");
// Number 189 continues the database functions that began at 40, with the same three references.
// When a function of this kind gains a handler, its number also belongs in the second group of
// database cases in expr_func_takes_reference.
constexpr auto kDPRODUCT = AsciiUcs2Text("DPRODUCT");
constexpr auto kISNONTEXT = AsciiUcs2Text("ISNONTEXT");
constexpr auto kGET_NOTE = AsciiUcs2Text("GET.NOTE");
constexpr auto kNOTE = AsciiUcs2Text("NOTE");
constexpr auto kSTDEVP = AsciiUcs2Text("STDEVP");
constexpr auto kVARP = AsciiUcs2Text("VARP");
constexpr auto kDSTDEVP = AsciiUcs2Text("DSTDEVP");
constexpr auto kDVARP = AsciiUcs2Text("DVARP");
// One to two values, because the number of digits may be left out, while ROUND requires both of
// its arguments. TRUNC, LOG and WEEKDAY all have a handler and this 1 to 2 shape.
constexpr auto kTRUNC = AsciiUcs2Text("TRUNC");
constexpr auto kISLOGICAL = AsciiUcs2Text("ISLOGICAL");
constexpr auto kDCOUNTA = AsciiUcs2Text("DCOUNTA");
constexpr auto kDELETE_BAR = AsciiUcs2Text("DELETE.BAR");
constexpr auto kUNREGISTER = AsciiUcs2Text("UNREGISTER");
// Numbers with no function assigned get a made-up name with their number in it: 202, 203, 217,
// 218, 249, 250 and 333. They keep the table dense. If 202 were dropped, the row of USDOLLAR would
// move from 204 to 203, and all later lookups would return the wrong function.
constexpr auto kEXCELFUNC202 = AsciiUcs2Text("EXCELFUNC202");
constexpr auto kEXCELFUNC203 = AsciiUcs2Text("EXCELFUNC203");
constexpr auto kUSDOLLAR = AsciiUcs2Text("USDOLLAR");
// FINDB, SEARCHB, REPLACEB, LEFTB, RIGHTB, MIDB and LENB repeat the counts and classes of the
// functions without the B; they count bytes instead of characters. None of them has a handler, not
// even where the character version does.
constexpr auto kFINDB = AsciiUcs2Text("FINDB");
constexpr auto kSEARCHB = AsciiUcs2Text("SEARCHB");
constexpr auto kREPLACEB = AsciiUcs2Text("REPLACEB");
constexpr auto kLEFTB = AsciiUcs2Text("LEFTB");
constexpr auto kRIGHTB = AsciiUcs2Text("RIGHTB");
constexpr auto kMIDB = AsciiUcs2Text("MIDB");
constexpr auto kLENB = AsciiUcs2Text("LENB");
// ROUNDUP and ROUNDDOWN have the shape of ROUND, two values, but no handler, so support for ROUND
// says nothing about them.
constexpr auto kROUNDUP = AsciiUcs2Text("ROUNDUP");
constexpr auto kROUNDDOWN = AsciiUcs2Text("ROUNDDOWN");
constexpr auto kASC = AsciiUcs2Text("ASC");
constexpr auto kDBCS = AsciiUcs2Text("DBCS");
// The classes "VRV" put the range in the middle: the number to rank, the list, and an optional
// order. RANK is not in expr_func_takes_reference, which gives false for its list as it does for
// any number it does not name.
constexpr auto kRANK = AsciiUcs2Text("RANK");
constexpr auto kEXCELFUNC217 = AsciiUcs2Text("EXCELFUNC217");
constexpr auto kEXCELFUNC218 = AsciiUcs2Text("EXCELFUNC218");
constexpr auto kADDRESS = AsciiUcs2Text("ADDRESS");
constexpr auto kDAYS360 = AsciiUcs2Text("DAYS360");
constexpr auto kTODAY = AsciiUcs2Text("TODAY");
// The longest class string in the table, seven values for 5 to 7 arguments. The last two, the
// factor and the switch to straight-line depreciation, are optional.
constexpr auto kVDB = AsciiUcs2Text("VDB");
constexpr auto kELSE = AsciiUcs2Text("ELSE");
constexpr auto kELSE_IF = AsciiUcs2Text("ELSE.IF");
constexpr auto kEND_IF = AsciiUcs2Text("END.IF");
constexpr auto kFOR_CELL = AsciiUcs2Text("FOR.CELL");
constexpr auto kMEDIAN = AsciiUcs2Text("MEDIAN");
// Class "A" where the neighbour MEDIAN has "R", with the same 1 to 30 arguments. SUMPRODUCT works
// on its operands element by element, so a computed operand such as A1:A3*2 must arrive as an
// array and not as one value.
constexpr auto kSUMPRODUCT = AsciiUcs2Text("SUMPRODUCT");
constexpr auto kSINH = AsciiUcs2Text("SINH");
constexpr auto kCOSH = AsciiUcs2Text("COSH");
constexpr auto kTANH = AsciiUcs2Text("TANH");
constexpr auto kASINH = AsciiUcs2Text("ASINH");
constexpr auto kACOSH = AsciiUcs2Text("ACOSH");
constexpr auto kATANH = AsciiUcs2Text("ATANH");
// DGET, 235, is the last of the database functions in number order and ends the second group of
// them in expr_func_takes_reference.
constexpr auto kDGET = AsciiUcs2Text("DGET");
constexpr auto kCREATE_OBJECT = AsciiUcs2Text("CREATE.OBJECT");
constexpr auto kVOLATILE = AsciiUcs2Text("VOLATILE");
constexpr auto kLAST_ERROR = AsciiUcs2Text("LAST.ERROR");
constexpr auto kCUSTOM_UNDO = AsciiUcs2Text("CUSTOM.UNDO");
constexpr auto kCUSTOM_REPEAT = AsciiUcs2Text("CUSTOM.REPEAT");
constexpr auto kFORMULA_CONVERT = AsciiUcs2Text("FORMULA.CONVERT");
constexpr auto kGET_LINK_INFO = AsciiUcs2Text("GET.LINK.INFO");
constexpr auto kTEXT_BOX = AsciiUcs2Text("TEXT.BOX");
constexpr auto kINFO = AsciiUcs2Text("INFO");
constexpr auto kGROUP = AsciiUcs2Text("GROUP");
constexpr auto kGET_OBJECT = AsciiUcs2Text("GET.OBJECT");
constexpr auto kDB = AsciiUcs2Text("DB");
constexpr auto kPAUSE = AsciiUcs2Text("PAUSE");
constexpr auto kEXCELFUNC249 = AsciiUcs2Text("EXCELFUNC249");
constexpr auto kEXCELFUNC250 = AsciiUcs2Text("EXCELFUNC250");
constexpr auto kRESUME = AsciiUcs2Text("RESUME");
// Two references in, an array out: the counts for all the intervals are returned together. The
// result class is thus 'A' although both argument classes are 'R'.
constexpr auto kFREQUENCY = AsciiUcs2Text("FREQUENCY");
constexpr auto kADD_TOOLBAR = AsciiUcs2Text("ADD.TOOLBAR");
constexpr auto kDELETE_TOOLBAR = AsciiUcs2Text("DELETE.TOOLBAR");
// Number 255 is not a function of its own. In the file format it marks a call to a user-defined or
// add-in function, whose name is the first operand. It has a flag to itself, and the text in lower
// case with a space is a label, not something that can be typed in a formula.
constexpr auto kEXTENSION_SLOT = AsciiUcs2Text("extension slot");
constexpr auto kRESET_TOOLBAR = AsciiUcs2Text("RESET.TOOLBAR");
constexpr auto kEVALUATE = AsciiUcs2Text("EVALUATE");
constexpr auto kGET_TOOLBAR = AsciiUcs2Text("GET.TOOLBAR");
constexpr auto kGET_TOOL = AsciiUcs2Text("GET.TOOL");
constexpr auto kSPELLING_CHECK = AsciiUcs2Text("SPELLING.CHECK");
// The only worksheet function here with a dot in its name; the other dotted names belong to macro
// sheets. A test for a dot would therefore take it for a macro function, and it even has a
// handler.
constexpr auto kERROR_TYPE = AsciiUcs2Text("ERROR.TYPE");
constexpr auto kAPP_TITLE = AsciiUcs2Text("APP.TITLE");
constexpr auto kWINDOW_TITLE = AsciiUcs2Text("WINDOW.TITLE");
constexpr auto kSAVE_TOOLBAR = AsciiUcs2Text("SAVE.TOOLBAR");
constexpr auto kENABLE_TOOL = AsciiUcs2Text("ENABLE.TOOL");
constexpr auto kPRESS_TOOL = AsciiUcs2Text("PRESS.TOOL");
constexpr auto kREGISTER_ID = AsciiUcs2Text("REGISTER.ID");
constexpr auto kGET_WORKBOOK = AsciiUcs2Text("GET.WORKBOOK");
constexpr auto kAVEDEV = AsciiUcs2Text("AVEDEV");
// BETADIST and BETAINV take 3 to 5 arguments but list one class, "V", which is also the class of
// the optional bounds. A loop over the arguments that reads one letter for each would run past the
// end of the string.
constexpr auto kBETADIST = AsciiUcs2Text("BETADIST");
constexpr auto kGAMMALN = AsciiUcs2Text("GAMMALN");
constexpr auto kBETAINV = AsciiUcs2Text("BETAINV");
constexpr auto kBINOMDIST = AsciiUcs2Text("BINOMDIST");
constexpr auto kCHIDIST = AsciiUcs2Text("CHIDIST");
constexpr auto kCHIINV = AsciiUcs2Text("CHIINV");
constexpr auto kCOMBIN = AsciiUcs2Text("COMBIN");
constexpr auto kCONFIDENCE = AsciiUcs2Text("CONFIDENCE");
constexpr auto kCRITBINOM = AsciiUcs2Text("CRITBINOM");
// Within the block of statistical functions from AVEDEV (269) to TINV (332), EVEN and ODD are the
// only two with a handler. They are rounding functions whose numbers happen to fall into that
// block.
constexpr auto kEVEN = AsciiUcs2Text("EVEN");
constexpr auto kEXPONDIST = AsciiUcs2Text("EXPONDIST");
constexpr auto kFDIST = AsciiUcs2Text("FDIST");
constexpr auto kFINV = AsciiUcs2Text("FINV");
constexpr auto kFISHER = AsciiUcs2Text("FISHER");
constexpr auto kFISHERINV = AsciiUcs2Text("FISHERINV");
constexpr auto kFLOOR = AsciiUcs2Text("FLOOR");
constexpr auto kGAMMADIST = AsciiUcs2Text("GAMMADIST");
constexpr auto kGAMMAINV = AsciiUcs2Text("GAMMAINV");
constexpr auto kCEILING = AsciiUcs2Text("CEILING");
constexpr auto kHYPGEOMDIST = AsciiUcs2Text("HYPGEOMDIST");
constexpr auto kLOGNORMDIST = AsciiUcs2Text("LOGNORMDIST");
constexpr auto kLOGINV = AsciiUcs2Text("LOGINV");
constexpr auto kNEGBINOMDIST = AsciiUcs2Text("NEGBINOMDIST");
constexpr auto kNORMDIST = AsciiUcs2Text("NORMDIST");
constexpr auto kNORMSDIST = AsciiUcs2Text("NORMSDIST");
constexpr auto kNORMINV = AsciiUcs2Text("NORMINV");
constexpr auto kNORMSINV = AsciiUcs2Text("NORMSINV");
constexpr auto kSTANDARDIZE = AsciiUcs2Text("STANDARDIZE");
constexpr auto kODD = AsciiUcs2Text("ODD");
constexpr auto kPERMUT = AsciiUcs2Text("PERMUT");
constexpr auto kPOISSON = AsciiUcs2Text("POISSON");
constexpr auto kTDIST = AsciiUcs2Text("TDIST");
constexpr auto kWEIBULL = AsciiUcs2Text("WEIBULL");
// From here to SLOPE (315) the functions compare two series of values, and their classes are "AA".
// The exception is FORECAST, with "VAA", since it takes the point to predict before the two
// series.
constexpr auto kSUMXMY2 = AsciiUcs2Text("SUMXMY2");
constexpr auto kSUMX2MY2 = AsciiUcs2Text("SUMX2MY2");
constexpr auto kSUMX2PY2 = AsciiUcs2Text("SUMX2PY2");
constexpr auto kCHITEST = AsciiUcs2Text("CHITEST");
constexpr auto kCORREL = AsciiUcs2Text("CORREL");
constexpr auto kCOVAR = AsciiUcs2Text("COVAR");
constexpr auto kFORECAST = AsciiUcs2Text("FORECAST");
constexpr auto kFTEST = AsciiUcs2Text("FTEST");
constexpr auto kINTERCEPT = AsciiUcs2Text("INTERCEPT");
constexpr auto kPEARSON = AsciiUcs2Text("PEARSON");
constexpr auto kRSQ = AsciiUcs2Text("RSQ");
constexpr auto kSTEYX = AsciiUcs2Text("STEYX");
constexpr auto kSLOPE = AsciiUcs2Text("SLOPE");
// Two arrays followed by two plain values ("AAVV"): the samples, then the number of tails and the
// kind of test. PROB, the next one, has a value in third place too, but it may have a fourth
// argument for which its string "AAV" has no letter.
constexpr auto kTTEST = AsciiUcs2Text("TTEST");
constexpr auto kPROB = AsciiUcs2Text("PROB");
// DEVSQ to SKEW (318 to 323) have the list shape of SUM, 1 to 30 arguments with the single class
// "R". They differ from SUM in having no handler.
constexpr auto kDEVSQ = AsciiUcs2Text("DEVSQ");
constexpr auto kGEOMEAN = AsciiUcs2Text("GEOMEAN");
constexpr auto kHARMEAN = AsciiUcs2Text("HARMEAN");
constexpr auto kSUMSQ = AsciiUcs2Text("SUMSQ");
constexpr auto kKURT = AsciiUcs2Text("KURT");
constexpr auto kSKEW = AsciiUcs2Text("SKEW");
// Up to three arguments but only the two classes "RV": the sample and the value tested. The
// optional standard deviation is beyond the string, as is the optional third argument of
// PERCENTRANK (329).
constexpr auto kZTEST = AsciiUcs2Text("ZTEST");
// LARGE, SMALL, QUARTILE and PERCENTILE take a range and then one value ("RV"), both required.
// None of these ranges is listed in expr_func_takes_reference.
constexpr auto kLARGE = AsciiUcs2Text("LARGE");
constexpr auto kSMALL = AsciiUcs2Text("SMALL");
constexpr auto kQUARTILE = AsciiUcs2Text("QUARTILE");
constexpr auto kPERCENTILE = AsciiUcs2Text("PERCENTILE");
constexpr auto kPERCENTRANK = AsciiUcs2Text("PERCENTRANK");
// A list of 1 to 30 arguments with class "A", a combination found otherwise only at SUMPRODUCT;
// the surrounding list functions use "R".
constexpr auto kMODE = AsciiUcs2Text("MODE");
constexpr auto kTRIMMEAN = AsciiUcs2Text("TRIMMEAN");
constexpr auto kTINV = AsciiUcs2Text("TINV");
constexpr auto kEXCELFUNC333 = AsciiUcs2Text("EXCELFUNC333");
constexpr auto kMOVIE_COMMAND = AsciiUcs2Text("MOVIE.COMMAND");
constexpr auto kGET_MOVIE = AsciiUcs2Text("GET.MOVIE");
// The only row with up to 30 arguments whose single class is "V". Each operand is joined as one
// value, so a range is not spread out into the texts of its cells as SUM would spread it into
// numbers.
constexpr auto kCONCATENATE = AsciiUcs2Text("CONCATENATE");
constexpr auto kPOWER = AsciiUcs2Text("POWER");
constexpr auto kPIVOT_ADD_DATA = AsciiUcs2Text("PIVOT.ADD.DATA");
constexpr auto kGET_PIVOT_TABLE = AsciiUcs2Text("GET.PIVOT.TABLE");
constexpr auto kGET_PIVOT_FIELD = AsciiUcs2Text("GET.PIVOT.FIELD");
constexpr auto kGET_PIVOT_ITEM = AsciiUcs2Text("GET.PIVOT.ITEM");
constexpr auto kRADIANS = AsciiUcs2Text("RADIANS");
constexpr auto kDEGREES = AsciiUcs2Text("DEGREES");
// The first argument is a value that selects the kind of total, and the ranges follow it ("VR", 2
// to 30). There is no handler, although SUM, AVERAGE, COUNT and others that it can stand for have
// one.
constexpr auto kSUBTOTAL = AsciiUcs2Text("SUBTOTAL");
// The classes "RVR" surround the criterion with two ranges: the cells tested and, if given, the
// cells added up. expr_func_takes_reference agrees with this and answers true for arguments 0 and
// 2.
constexpr auto kSUMIF = AsciiUcs2Text("SUMIF");
constexpr auto kCOUNTIF = AsciiUcs2Text("COUNTIF");
// Number 347 is the last row with a handler; the rows from 348 to 379 all have nullptr there. A
// later function that becomes computable needs its handler entered in its row, and a case in
// expr_func_takes_reference if it must receive a range.
constexpr auto kCOUNTBLANK = AsciiUcs2Text("COUNTBLANK");
constexpr auto kSCENARIO_GET = AsciiUcs2Text("SCENARIO.GET");
constexpr auto kOPTIONS_LISTS_GET = AsciiUcs2Text("OPTIONS.LISTS.GET");
constexpr auto kISPMT = AsciiUcs2Text("ISPMT");
constexpr auto kDATEDIF = AsciiUcs2Text("DATEDIF");
constexpr auto kDATESTRING = AsciiUcs2Text("DATESTRING");
constexpr auto kNUMBERSTRING = AsciiUcs2Text("NUMBERSTRING");
constexpr auto kROMAN = AsciiUcs2Text("ROMAN");
constexpr auto kOPEN_DIALOG = AsciiUcs2Text("OPEN.DIALOG");
constexpr auto kSAVE_DIALOG = AsciiUcs2Text("SAVE.DIALOG");
constexpr auto kVIEW_GET = AsciiUcs2Text("VIEW.GET");
constexpr auto kGETPIVOTDATA = AsciiUcs2Text("GETPIVOTDATA");
constexpr auto kHYPERLINK = AsciiUcs2Text("HYPERLINK");
constexpr auto kPHONETIC = AsciiUcs2Text("PHONETIC");
// AVERAGEA to VARA (361 to 367) differ from their namesakes in counting text and logical values as
// well. Counts and classes are those of AVERAGE, MAX and the rest, but these seven rows have no
// handler.
constexpr auto kAVERAGEA = AsciiUcs2Text("AVERAGEA");
constexpr auto kMAXA = AsciiUcs2Text("MAXA");
constexpr auto kMINA = AsciiUcs2Text("MINA");
constexpr auto kSTDEVPA = AsciiUcs2Text("STDEVPA");
constexpr auto kVARPA = AsciiUcs2Text("VARPA");
constexpr auto kSTDEVA = AsciiUcs2Text("STDEVA");
constexpr auto kVARA = AsciiUcs2Text("VARA");
// The Thai functions from BAHTTEXT to THAIYEAR (368 to 378) are uniform: one required argument,
// class "V", result 'V' and no handler.
constexpr auto kBAHTTEXT = AsciiUcs2Text("BAHTTEXT");
constexpr auto kTHAIDAYOFWEEK = AsciiUcs2Text("THAIDAYOFWEEK");
constexpr auto kTHAIDIGIT = AsciiUcs2Text("THAIDIGIT");
constexpr auto kTHAIMONTHOFYEAR = AsciiUcs2Text("THAIMONTHOFYEAR");
constexpr auto kTHAINUMSOUND = AsciiUcs2Text("THAINUMSOUND");
constexpr auto kTHAINUMSTRING = AsciiUcs2Text("THAINUMSTRING");
constexpr auto kTHAISTRINGLENGTH = AsciiUcs2Text("THAISTRINGLENGTH");
constexpr auto kISTHAIDIGIT = AsciiUcs2Text("ISTHAIDIGIT");
constexpr auto kROUNDBAHTDOWN = AsciiUcs2Text("ROUNDBAHTDOWN");
constexpr auto kROUNDBAHTUP = AsciiUcs2Text("ROUNDBAHTUP");
constexpr auto kTHAIYEAR = AsciiUcs2Text("THAIYEAR");
// The last number, 379. It takes 2 to 5 arguments with one class, "V". A function added after it
// needs a name here, a row at the end of the table and a large enough EXPR_FUNC_COUNT: with too
// small a count the table does not compile, and with too large a one the extra rows are filled
// with zeros and null pointers.
constexpr auto kRTD = AsciiUcs2Text("RTD");

}  // namespace

// Indexed by the function number of the file format; the handlers are the worksheet function library
// of functions/.
const expr_func_row_t expr_func_desc[EXPR_FUNC_COUNT] = {
    {xls_func_count, kCOUNT.units, 1, 30, EXPR_FUNC_VAR_ARGS, 1, 'V', "R", 0},  // 0
    {xls_func_if, kIF.units, 2, 3, EXPR_FUNC_VAR_ARGS, 3, 'V', "VRR", 0},  // 1
    {xls_func_isna, kISNA.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 2
    {xls_func_iserror, kISERROR.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 3
    {xls_func_sum, kSUM.units, 1, 30, EXPR_FUNC_VAR_ARGS, 1, 'V', "R", 0},  // 4
    {xls_func_average, kAVERAGE.units, 1, 30, EXPR_FUNC_VAR_ARGS, 1, 'V', "R", 0},  // 5
    {xls_func_min, kMIN.units, 1, 30, EXPR_FUNC_VAR_ARGS, 1, 'V', "R", 0},  // 6
    {xls_func_max, kMAX.units, 1, 30, EXPR_FUNC_VAR_ARGS, 1, 'V', "R", 0},  // 7
    {xls_func_row, kROW.units, 0, 1, EXPR_FUNC_VAR_ARGS, 1, 'V', "R", 1},  // 8
    {xls_func_column, kCOLUMN.units, 0, 1, EXPR_FUNC_VAR_ARGS, 1, 'V', "R", 1},  // 9
    {xls_func_na, kNA.units, 0, 0, EXPR_FUNC_FIXED_ARGS, 0, 'V', nullptr, 0},  // 10
    {xls_func_npv, kNPV.units, 2, 30, EXPR_FUNC_VAR_ARGS, 2, 'V', "VR", 0},  // 11
    {xls_func_stdev, kSTDEV.units, 1, 30, EXPR_FUNC_VAR_ARGS, 1, 'V', "R", 0},  // 12
    {nullptr, kDOLLAR.units, 1, 2, EXPR_FUNC_VAR_ARGS, 1, 'V', "V", 0},  // 13
    {nullptr, kFIXED.units, 2, 3, EXPR_FUNC_VAR_ARGS, 3, 'V', "VVV", 0},  // 14
    {xls_func_sin, kSIN.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 15
    {xls_func_cos, kCOS.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 16
    {xls_func_tan, kTAN.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 17
    {xls_func_atan, kATAN.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 18
    {xls_func_pi, kPI.units, 0, 0, EXPR_FUNC_FIXED_ARGS, 0, 'V', nullptr, 0},  // 19
    {xls_func_sqrt, kSQRT.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 20
    {xls_func_exp, kEXP.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 21
    {xls_func_ln, kLN.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 22
    {xls_func_log10, kLOG10.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 23
    {xls_func_abs, kABS.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 24
    {xls_func_int, kINT.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 25
    {nullptr, kSIGN.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 26
    {xls_func_round, kROUND.units, 2, 2, EXPR_FUNC_FIXED_ARGS, 2, 'V', "VV", 0},  // 27
    {nullptr, kLOOKUP.units, 2, 3, EXPR_FUNC_VAR_ARGS, 2, 'V', "VR", 0},  // 28
    {xls_func_index, kINDEX.units, 2, 4, EXPR_FUNC_VAR_ARGS | EXPR_FUNC_VOLATILE, 4, 'R', "RVVV", 0},  // 29
    {xls_func_rept, kREPT.units, 2, 2, EXPR_FUNC_FIXED_ARGS, 2, 'V', "VV", 0},  // 30
    {xls_func_mid, kMID.units, 3, 3, EXPR_FUNC_FIXED_ARGS, 3, 'V', "VVV", 0},  // 31
    {xls_func_len, kLEN.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 32
    {xls_func_value, kVALUE.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 33
    {xls_func_true, kTRUE.units, 0, 0, EXPR_FUNC_FIXED_ARGS, 0, 'V', nullptr, 0},  // 34
    {xls_func_false, kFALSE.units, 0, 0, EXPR_FUNC_FIXED_ARGS, 0, 'V', nullptr, 0},  // 35
    {xls_func_and, kAND.units, 1, 30, EXPR_FUNC_VAR_ARGS, 1, 'V', "R", 0},  // 36
    {xls_func_or, kOR.units, 1, 30, EXPR_FUNC_VAR_ARGS, 1, 'V', "R", 0},  // 37
    {xls_func_not, kNOT.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 38
    {xls_func_mod, kMOD.units, 2, 2, EXPR_FUNC_FIXED_ARGS, 2, 'V', "VV", 0},  // 39
    {xls_func_dcount, kDCOUNT.units, 3, 3, EXPR_FUNC_FIXED_ARGS, 3, 'V', "RRR", 0},  // 40
    {xls_func_dsum, kDSUM.units, 3, 3, EXPR_FUNC_FIXED_ARGS, 3, 'V', "RRR", 0},  // 41
    {xls_func_daverage, kDAVERAGE.units, 3, 3, EXPR_FUNC_FIXED_ARGS, 3, 'V', "RRR", 0},  // 42
    {xls_func_dmin, kDMIN.units, 3, 3, EXPR_FUNC_FIXED_ARGS, 3, 'V', "RRR", 0},  // 43
    {xls_func_dmax, kDMAX.units, 3, 3, EXPR_FUNC_FIXED_ARGS, 3, 'V', "RRR", 0},  // 44
    {xls_func_dstdev, kDSTDEV.units, 3, 3, EXPR_FUNC_FIXED_ARGS, 3, 'V', "RRR", 0},  // 45
    {xls_func_var, kVAR.units, 1, 30, EXPR_FUNC_VAR_ARGS, 1, 'V', "R", 0},  // 46
    {xls_func_dvar, kDVAR.units, 3, 3, EXPR_FUNC_FIXED_ARGS, 3, 'V', "RRR", 0},  // 47
    {nullptr, kTEXT.units, 2, 2, EXPR_FUNC_FIXED_ARGS, 2, 'V', "VV", 0},  // 48
    {nullptr, kLINEST.units, 1, 4, EXPR_FUNC_VAR_ARGS, 4, 'A', "RRVV", 0},  // 49
    {nullptr, kTREND.units, 1, 4, EXPR_FUNC_VAR_ARGS, 4, 'A', "RRRV", 0},  // 50
    {nullptr, kLOGEST.units, 1, 4, EXPR_FUNC_VAR_ARGS, 4, 'A', "RRVV", 0},  // 51
    {nullptr, kGROWTH.units, 1, 4, EXPR_FUNC_VAR_ARGS, 4, 'A', "RRRV", 0},  // 52
    {nullptr, kGOTO.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 53
    {nullptr, kHALT.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 54
    {nullptr, kRETURN.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 55
    {xls_func_pv, kPV.units, 3, 5, EXPR_FUNC_VAR_ARGS, 5, 'V', "VVVVV", 0},  // 56
    {xls_func_fv, kFV.units, 3, 5, EXPR_FUNC_VAR_ARGS, 5, 'V', "VVVVV", 0},  // 57
    {xls_func_nper, kNPER.units, 3, 5, EXPR_FUNC_VAR_ARGS, 5, 'V', "VVVVV", 0},  // 58
    {xls_func_pmt, kPMT.units, 3, 5, EXPR_FUNC_VAR_ARGS, 5, 'V', "VVVVV", 0},  // 59
    {xls_func_rate, kRATE.units, 3, 6, EXPR_FUNC_VAR_ARGS, 6, 'V', "VVVVVV", 0},  // 60
    {nullptr, kMIRR.units, 3, 3, EXPR_FUNC_FIXED_ARGS, 3, 'V', "RVV", 0},  // 61
    {xls_func_irr, kIRR.units, 1, 2, EXPR_FUNC_VAR_ARGS, 2, 'V', "RV", 0},  // 62
    {nullptr, kRAND.units, 0, 0, EXPR_FUNC_FIXED_ARGS | EXPR_FUNC_VOLATILE, 0, 'V', nullptr, 0},  // 63
    {xls_func_match, kMATCH.units, 2, 3, EXPR_FUNC_VAR_ARGS, 3, 'V', "VRR", 0},  // 64
    {xls_func_date, kDATE.units, 3, 3, EXPR_FUNC_FIXED_ARGS, 3, 'V', "VVV", 0},  // 65
    {xls_func_time, kTIME.units, 3, 3, EXPR_FUNC_FIXED_ARGS, 3, 'V', "VVV", 0},  // 66
    {xls_func_day, kDAY.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 67
    {xls_func_month, kMONTH.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 68
    {xls_func_year, kYEAR.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 69
    {xls_func_weekday, kWEEKDAY.units, 1, 2, EXPR_FUNC_VAR_ARGS, 2, 'V', "VV", 0},  // 70
    {xls_func_hour, kHOUR.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 71
    {xls_func_minute, kMINUTE.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 72
    {xls_func_second, kSECOND.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 73
    {xls_func_now, kNOW.units, 0, 0, EXPR_FUNC_FIXED_ARGS | EXPR_FUNC_VOLATILE, 0, 'V', nullptr, 0},  // 74
    {nullptr, kAREAS.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "R", 0},  // 75
    {xls_func_rows, kROWS.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "R", 1},  // 76
    {xls_func_columns, kCOLUMNS.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "R", 1},  // 77
    {nullptr, kOFFSET.units, 3, 5, EXPR_FUNC_VAR_ARGS, 5, 'R', "RVVVV", 0},  // 78
    {nullptr, kABSREF.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 2, 0, nullptr, 0},  // 79
    {nullptr, kRELREF.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 80
    {nullptr, kARGUMENT.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 81
    {nullptr, kSEARCH.units, 2, 3, EXPR_FUNC_VAR_ARGS, 3, 'V', "VVV", 0},  // 82
    {nullptr, kTRANSPOSE.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'A', "A", 0},  // 83
    {nullptr, kERROR.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 84
    {nullptr, kSTEP.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 85
    {nullptr, kTYPE.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 86
    {nullptr, kECHO.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 87
    {nullptr, kSETNAME.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 88
    {nullptr, kCALLER.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 89
    {nullptr, kDEREF.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 90
    {nullptr, kWINDOWS.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 91
    {nullptr, kSERIESSUM.units, 4, 4, EXPR_FUNC_FIXED_ARGS, 4, 'V', "VVVA", 0},  // 92
    {nullptr, kDOCUMENTS.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 93
    {nullptr, kACTIVE_CELL.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 94
    {nullptr, kSELECTION.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 95
    {nullptr, kRESULT.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 96
    {xls_func_atan2, kATAN2.units, 2, 2, EXPR_FUNC_FIXED_ARGS, 2, 'V', "VV", 0},  // 97
    {xls_func_asin, kASIN.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 98
    {xls_func_acos, kACOS.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 99
    {xls_func_choose, kCHOOSE.units, 2, 30, EXPR_FUNC_VAR_ARGS, 2, 'V', "VR", 0},  // 100
    {xls_func_hlookup, kHLOOKUP.units, 3, 4, EXPR_FUNC_VAR_ARGS, 4, 'V', "VRRV", 0},  // 101
    {xls_func_vlookup, kVLOOKUP.units, 3, 4, EXPR_FUNC_VAR_ARGS, 4, 'V', "VRRV", 0},  // 102
    {nullptr, kLINKS.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 103
    {nullptr, kINPUT.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 104
    {nullptr, kISREF.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "R", 0},  // 105
    {nullptr, kGET_FORMULA.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 106
    {nullptr, kGET_NAME.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 107
    {nullptr, kSET_VALUE.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 108
    {xls_func_log, kLOG.units, 1, 2, EXPR_FUNC_VAR_ARGS, 2, 'V', "VV", 0},  // 109
    {nullptr, kEXEC.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 110
    {nullptr, kCHAR.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 111
    {xls_func_lower, kLOWER.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 112
    {xls_func_upper, kUPPER.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 113
    {xls_func_proper, kPROPER.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 114
    {xls_func_left, kLEFT.units, 1, 2, EXPR_FUNC_VAR_ARGS, 2, 'V', "VV", 0},  // 115
    {xls_func_right, kRIGHT.units, 1, 2, EXPR_FUNC_VAR_ARGS, 2, 'V', "VV", 0},  // 116
    {xls_func_exact, kEXACT.units, 2, 2, EXPR_FUNC_FIXED_ARGS, 2, 'V', "VV", 0},  // 117
    {xls_func_trim, kTRIM.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 118
    {xls_func_replace, kREPLACE.units, 4, 4, EXPR_FUNC_FIXED_ARGS, 4, 'V', "VVVV", 0},  // 119
    {xls_func_substitute, kSUBSTITUTE.units, 3, 4, EXPR_FUNC_VAR_ARGS, 4, 'V', "VVVV", 0},  // 120
    {nullptr, kCODE.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 121
    {nullptr, kNAMES.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 122
    {nullptr, kDIRECTORY.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 123
    {xls_func_find, kFIND.units, 2, 3, EXPR_FUNC_VAR_ARGS, 3, 'V', "VVV", 0},  // 124
    {nullptr, kCELL.units, 1, 2, EXPR_FUNC_VAR_ARGS | EXPR_FUNC_VOLATILE, 2, 'V', "VR", 0},  // 125
    {xls_func_iserr, kISERR.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 126
    {xls_func_istext, kISTEXT.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 127
    {xls_func_isnumber, kISNUMBER.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 128
    {xls_func_isblank, kISBLANK.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 129
    {xls_func_t, kT.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "R", 0},  // 130
    {xls_func_n, kN.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "R", 0},  // 131
    {nullptr, kFOPEN.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 132
    {nullptr, kFCLOSE.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 133
    {nullptr, kFSIZE.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 134
    {nullptr, kFREADLN.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 135
    {nullptr, kFREAD.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 136
    {nullptr, kFWRITELN.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 137
    {nullptr, kFWRITE.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 138
    {nullptr, kFPOS.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 139
    {nullptr, kDATEVALUE.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 140
    {nullptr, kTIMEVALUE.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 141
    {xls_func_sln, kSLN.units, 3, 3, EXPR_FUNC_FIXED_ARGS, 3, 'V', "VVV", 0},  // 142
    {xls_func_syd, kSYD.units, 4, 4, EXPR_FUNC_FIXED_ARGS, 4, 'V', "VVVV", 0},  // 143
    {xls_func_ddb, kDDB.units, 4, 5, EXPR_FUNC_VAR_ARGS, 5, 'V', "VVVVV", 0},  // 144
    {nullptr, kGET_DEF.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 145
    {nullptr, kREFTEXT.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 146
    {nullptr, kTEXTREF.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 147
    {nullptr, kINDIRECT.units, 1, 2, EXPR_FUNC_VAR_ARGS | EXPR_FUNC_VOLATILE, 2, 'R', "VV", 0},  // 148
    {nullptr, kREGISTER.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 149
    {nullptr, kCALL.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 150
    {nullptr, kADD_BAR.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 151
    {nullptr, kADD_MENU.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 152
    {nullptr, kADD_COMMAND.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 153
    {nullptr, kENABLE_COMMAND.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 154
    {nullptr, kCHECK_COMMAND.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 155
    {nullptr, kRENAME_COMMAND.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 156
    {nullptr, kSHOW_BAR.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 157
    {nullptr, kDELETE_MENU.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 158
    {nullptr, kDELETE_COMMAND.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 159
    {nullptr, kGET_CHART_ITEM.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 160
    {nullptr, kDIALOG_BOX.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 161
    {nullptr, kCLEAN.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 162
    {nullptr, kMDETERM.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "A", 0},  // 163
    {nullptr, kMINVERSE.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'A', "A", 0},  // 164
    {nullptr, kMMULT.units, 2, 2, EXPR_FUNC_FIXED_ARGS, 2, 'A', "AA", 0},  // 165
    {nullptr, kFILES.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 166
    {nullptr, kIPMT.units, 4, 6, EXPR_FUNC_VAR_ARGS, 6, 'V', "VVVVVV", 0},  // 167
    {nullptr, kPPMT.units, 4, 6, EXPR_FUNC_VAR_ARGS, 6, 'V', "VVVVVV", 0},  // 168
    {xls_func_counta, kCOUNTA.units, 1, 30, EXPR_FUNC_VAR_ARGS, 1, 'V', "R", 0},  // 169
    {nullptr, kCANCELKEY.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 170
    {nullptr, kFOR.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 171
    {nullptr, kWHILE.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 172
    {nullptr, kBREAK.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 173
    {nullptr, kNEXT.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 174
    {nullptr, kINITIATE.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 175
    {nullptr, kREQUEST.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 176
    {nullptr, kPOKE.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 177
    {nullptr, kEXECUTE.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 178
    {nullptr, kTERMINATE.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 179
    {nullptr, kRESTART.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 180
    {nullptr, kHELP.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 181
    {nullptr, kGET_BAR.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 182
    {xls_func_product, kPRODUCT.units, 1, 30, EXPR_FUNC_VAR_ARGS, 1, 'V', "R", 0},  // 183
    {xls_func_fact, kFACT.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 184
    {nullptr, kGET_CELL.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 185
    {nullptr, kGET_WORKSPACE.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 186
    {nullptr, kGET_WINDOW.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 187
    {nullptr, kGET_DOCUMENT.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 188
    {xls_func_dproduct, kDPRODUCT.units, 3, 3, EXPR_FUNC_FIXED_ARGS, 3, 'V', "RRR", 0},  // 189
    {xls_func_isnontext, kISNONTEXT.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 190
    {nullptr, kGET_NOTE.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 191
    {nullptr, kNOTE.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 192
    {xls_func_stdevp, kSTDEVP.units, 1, 30, EXPR_FUNC_VAR_ARGS, 1, 'V', "R", 0},  // 193
    {xls_func_varp, kVARP.units, 1, 30, EXPR_FUNC_VAR_ARGS, 1, 'V', "R", 0},  // 194
    {xls_func_dstdevp, kDSTDEVP.units, 3, 3, EXPR_FUNC_FIXED_ARGS, 3, 'V', "RRR", 0},  // 195
    {xls_func_dvarp, kDVARP.units, 3, 3, EXPR_FUNC_FIXED_ARGS, 3, 'V', "RRR", 0},  // 196
    {xls_func_trunc, kTRUNC.units, 1, 2, EXPR_FUNC_VAR_ARGS, 2, 'V', "VV", 0},  // 197
    {xls_func_islogical, kISLOGICAL.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 198
    {xls_func_dcounta, kDCOUNTA.units, 3, 3, EXPR_FUNC_FIXED_ARGS, 3, 'V', "RRR", 0},  // 199
    {nullptr, kDELETE_BAR.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 200
    {nullptr, kUNREGISTER.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 201
    {nullptr, kEXCELFUNC202.units, -1, -1, EXPR_FUNC_UNASSIGNED, 0, 0, nullptr, 0},  // 202
    {nullptr, kEXCELFUNC203.units, -1, -1, EXPR_FUNC_UNASSIGNED, 0, 0, nullptr, 0},  // 203
    {nullptr, kUSDOLLAR.units, 1, 2, EXPR_FUNC_VAR_ARGS, 2, 'V', "VV", 0},  // 204
    {nullptr, kFINDB.units, 2, 3, EXPR_FUNC_VAR_ARGS, 3, 'V', "VVV", 0},  // 205
    {nullptr, kSEARCHB.units, 2, 3, EXPR_FUNC_VAR_ARGS, 3, 'V', "VVV", 0},  // 206
    {nullptr, kREPLACEB.units, 4, 4, EXPR_FUNC_FIXED_ARGS, 4, 'V', "VVVV", 0},  // 207
    {nullptr, kLEFTB.units, 1, 2, EXPR_FUNC_VAR_ARGS, 2, 'V', "VV", 0},  // 208
    {nullptr, kRIGHTB.units, 1, 2, EXPR_FUNC_VAR_ARGS, 2, 'V', "VV", 0},  // 209
    {nullptr, kMIDB.units, 3, 3, EXPR_FUNC_FIXED_ARGS, 3, 'V', "VVV", 0},  // 210
    {nullptr, kLENB.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 211
    {nullptr, kROUNDUP.units, 2, 2, EXPR_FUNC_FIXED_ARGS, 2, 'V', "VV", 0},  // 212
    {nullptr, kROUNDDOWN.units, 2, 2, EXPR_FUNC_FIXED_ARGS, 2, 'V', "VV", 0},  // 213
    {nullptr, kASC.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 214
    {nullptr, kDBCS.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 215
    {nullptr, kRANK.units, 2, 3, EXPR_FUNC_VAR_ARGS, 3, 'V', "VRV", 0},  // 216
    {nullptr, kEXCELFUNC217.units, -1, -1, EXPR_FUNC_UNASSIGNED, 0, 0, nullptr, 0},  // 217
    {nullptr, kEXCELFUNC218.units, -1, -1, EXPR_FUNC_UNASSIGNED, 0, 0, nullptr, 0},  // 218
    {nullptr, kADDRESS.units, 2, 5, EXPR_FUNC_VAR_ARGS, 5, 'V', "VVVVV", 0},  // 219
    {nullptr, kDAYS360.units, 2, 3, EXPR_FUNC_VAR_ARGS, 3, 'V', "VVV", 0},  // 220
    {xls_func_today, kTODAY.units, 0, 0, EXPR_FUNC_FIXED_ARGS | EXPR_FUNC_VOLATILE, 0, 'V', nullptr, 0},  // 221
    {nullptr, kVDB.units, 5, 7, EXPR_FUNC_VAR_ARGS, 7, 'V', "VVVVVVV", 0},  // 222
    {nullptr, kELSE.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 223
    {nullptr, kELSE_IF.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 224
    {nullptr, kEND_IF.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 225
    {nullptr, kFOR_CELL.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 226
    {nullptr, kMEDIAN.units, 1, 30, EXPR_FUNC_VAR_ARGS, 1, 'V', "R", 0},  // 227
    {nullptr, kSUMPRODUCT.units, 1, 30, EXPR_FUNC_VAR_ARGS, 1, 'V', "A", 0},  // 228
    {nullptr, kSINH.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 229
    {nullptr, kCOSH.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 230
    {nullptr, kTANH.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 231
    {nullptr, kASINH.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 232
    {nullptr, kACOSH.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 233
    {nullptr, kATANH.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 234
    {xls_func_dget, kDGET.units, 3, 3, EXPR_FUNC_FIXED_ARGS, 3, 'V', "RRR", 0},  // 235
    {nullptr, kCREATE_OBJECT.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 236
    {nullptr, kVOLATILE.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 237
    {nullptr, kLAST_ERROR.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 238
    {nullptr, kCUSTOM_UNDO.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 239
    {nullptr, kCUSTOM_REPEAT.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 240
    {nullptr, kFORMULA_CONVERT.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 241
    {nullptr, kGET_LINK_INFO.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 242
    {nullptr, kTEXT_BOX.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 243
    {nullptr, kINFO.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 244
    {nullptr, kGROUP.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 245
    {nullptr, kGET_OBJECT.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 246
    {nullptr, kDB.units, 4, 5, EXPR_FUNC_VAR_ARGS, 5, 'V', "VVVVV", 0},  // 247
    {nullptr, kPAUSE.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 248
    {nullptr, kEXCELFUNC249.units, -1, -1, EXPR_FUNC_UNASSIGNED, 0, 0, nullptr, 0},  // 249
    {nullptr, kEXCELFUNC250.units, -1, -1, EXPR_FUNC_UNASSIGNED, 0, 0, nullptr, 0},  // 250
    {nullptr, kRESUME.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 251
    {nullptr, kFREQUENCY.units, 2, 2, EXPR_FUNC_FIXED_ARGS, 2, 'A', "RR", 0},  // 252
    {nullptr, kADD_TOOLBAR.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 253
    {nullptr, kDELETE_TOOLBAR.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 254
    {nullptr, kEXTENSION_SLOT.units, -1, -1, EXPR_FUNC_EXTENSION_SLOT, 0, 0, nullptr, 0},  // 255
    {nullptr, kRESET_TOOLBAR.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 256
    {nullptr, kEVALUATE.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 257
    {nullptr, kGET_TOOLBAR.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 258
    {nullptr, kGET_TOOL.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 259
    {nullptr, kSPELLING_CHECK.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 260
    {xls_func_error_type, kERROR_TYPE.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 261
    {nullptr, kAPP_TITLE.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 262
    {nullptr, kWINDOW_TITLE.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 263
    {nullptr, kSAVE_TOOLBAR.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 264
    {nullptr, kENABLE_TOOL.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 265
    {nullptr, kPRESS_TOOL.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 266
    {nullptr, kREGISTER_ID.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 267
    {nullptr, kGET_WORKBOOK.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 268
    {nullptr, kAVEDEV.units, 1, 30, EXPR_FUNC_VAR_ARGS, 1, 'V', "R", 0},  // 269
    {nullptr, kBETADIST.units, 3, 5, EXPR_FUNC_VAR_ARGS, 1, 'V', "V", 0},  // 270
    {nullptr, kGAMMALN.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 271
    {nullptr, kBETAINV.units, 3, 5, EXPR_FUNC_VAR_ARGS, 1, 'V', "V", 0},  // 272
    {nullptr, kBINOMDIST.units, 4, 4, EXPR_FUNC_FIXED_ARGS, 4, 'V', "VVVV", 0},  // 273
    {nullptr, kCHIDIST.units, 2, 2, EXPR_FUNC_FIXED_ARGS, 2, 'V', "VV", 0},  // 274
    {nullptr, kCHIINV.units, 2, 2, EXPR_FUNC_FIXED_ARGS, 2, 'V', "VV", 0},  // 275
    {nullptr, kCOMBIN.units, 2, 2, EXPR_FUNC_FIXED_ARGS, 2, 'V', "VV", 0},  // 276
    {nullptr, kCONFIDENCE.units, 3, 3, EXPR_FUNC_FIXED_ARGS, 3, 'V', "VVV", 0},  // 277
    {nullptr, kCRITBINOM.units, 3, 3, EXPR_FUNC_FIXED_ARGS, 3, 'V', "VVV", 0},  // 278
    {xls_func_even, kEVEN.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 279
    {nullptr, kEXPONDIST.units, 3, 3, EXPR_FUNC_FIXED_ARGS, 3, 'V', "VVV", 0},  // 280
    {nullptr, kFDIST.units, 3, 3, EXPR_FUNC_FIXED_ARGS, 3, 'V', "VVV", 0},  // 281
    {nullptr, kFINV.units, 3, 3, EXPR_FUNC_FIXED_ARGS, 3, 'V', "VVV", 0},  // 282
    {nullptr, kFISHER.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 283
    {nullptr, kFISHERINV.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 284
    {nullptr, kFLOOR.units, 2, 2, EXPR_FUNC_FIXED_ARGS, 2, 'V', "VV", 0},  // 285
    {nullptr, kGAMMADIST.units, 4, 4, EXPR_FUNC_FIXED_ARGS, 4, 'V', "VVVV", 0},  // 286
    {nullptr, kGAMMAINV.units, 3, 3, EXPR_FUNC_FIXED_ARGS, 3, 'V', "VVV", 0},  // 287
    {nullptr, kCEILING.units, 2, 2, EXPR_FUNC_FIXED_ARGS, 2, 'V', "VV", 0},  // 288
    {nullptr, kHYPGEOMDIST.units, 4, 4, EXPR_FUNC_FIXED_ARGS, 4, 'V', "VVVV", 0},  // 289
    {nullptr, kLOGNORMDIST.units, 3, 3, EXPR_FUNC_FIXED_ARGS, 3, 'V', "VVV", 0},  // 290
    {nullptr, kLOGINV.units, 3, 3, EXPR_FUNC_FIXED_ARGS, 3, 'V', "VVV", 0},  // 291
    {nullptr, kNEGBINOMDIST.units, 3, 3, EXPR_FUNC_FIXED_ARGS, 3, 'V', "VVV", 0},  // 292
    {nullptr, kNORMDIST.units, 4, 4, EXPR_FUNC_FIXED_ARGS, 4, 'V', "VVVV", 0},  // 293
    {nullptr, kNORMSDIST.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 294
    {nullptr, kNORMINV.units, 3, 3, EXPR_FUNC_FIXED_ARGS, 3, 'V', "VVV", 0},  // 295
    {nullptr, kNORMSINV.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 296
    {nullptr, kSTANDARDIZE.units, 3, 3, EXPR_FUNC_FIXED_ARGS, 3, 'V', "VVV", 0},  // 297
    {xls_func_odd, kODD.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 298
    {nullptr, kPERMUT.units, 2, 2, EXPR_FUNC_FIXED_ARGS, 2, 'V', "VV", 0},  // 299
    {nullptr, kPOISSON.units, 3, 3, EXPR_FUNC_FIXED_ARGS, 3, 'V', "VVV", 0},  // 300
    {nullptr, kTDIST.units, 3, 3, EXPR_FUNC_FIXED_ARGS, 3, 'V', "VVV", 0},  // 301
    {nullptr, kWEIBULL.units, 4, 4, EXPR_FUNC_FIXED_ARGS, 4, 'V', "VVVV", 0},  // 302
    {nullptr, kSUMXMY2.units, 2, 2, EXPR_FUNC_FIXED_ARGS, 2, 'V', "AA", 0},  // 303
    {nullptr, kSUMX2MY2.units, 2, 2, EXPR_FUNC_FIXED_ARGS, 2, 'V', "AA", 0},  // 304
    {nullptr, kSUMX2PY2.units, 2, 2, EXPR_FUNC_FIXED_ARGS, 2, 'V', "AA", 0},  // 305
    {nullptr, kCHITEST.units, 2, 2, EXPR_FUNC_FIXED_ARGS, 2, 'V', "AA", 0},  // 306
    {nullptr, kCORREL.units, 2, 2, EXPR_FUNC_FIXED_ARGS, 2, 'V', "AA", 0},  // 307
    {nullptr, kCOVAR.units, 2, 2, EXPR_FUNC_FIXED_ARGS, 2, 'V', "AA", 0},  // 308
    {nullptr, kFORECAST.units, 3, 3, EXPR_FUNC_FIXED_ARGS, 3, 'V', "VAA", 0},  // 309
    {nullptr, kFTEST.units, 2, 2, EXPR_FUNC_FIXED_ARGS, 2, 'V', "AA", 0},  // 310
    {nullptr, kINTERCEPT.units, 2, 2, EXPR_FUNC_FIXED_ARGS, 2, 'V', "AA", 0},  // 311
    {nullptr, kPEARSON.units, 2, 2, EXPR_FUNC_FIXED_ARGS, 2, 'V', "AA", 0},  // 312
    {nullptr, kRSQ.units, 2, 2, EXPR_FUNC_FIXED_ARGS, 2, 'V', "AA", 0},  // 313
    {nullptr, kSTEYX.units, 2, 2, EXPR_FUNC_FIXED_ARGS, 2, 'V', "AA", 0},  // 314
    {nullptr, kSLOPE.units, 2, 2, EXPR_FUNC_FIXED_ARGS, 2, 'V', "AA", 0},  // 315
    {nullptr, kTTEST.units, 4, 4, EXPR_FUNC_FIXED_ARGS, 4, 'V', "AAVV", 0},  // 316
    {nullptr, kPROB.units, 3, 4, EXPR_FUNC_VAR_ARGS, 3, 'V', "AAV", 0},  // 317
    {nullptr, kDEVSQ.units, 1, 30, EXPR_FUNC_VAR_ARGS, 1, 'V', "R", 0},  // 318
    {nullptr, kGEOMEAN.units, 1, 30, EXPR_FUNC_VAR_ARGS, 1, 'V', "R", 0},  // 319
    {nullptr, kHARMEAN.units, 1, 30, EXPR_FUNC_VAR_ARGS, 1, 'V', "R", 0},  // 320
    {nullptr, kSUMSQ.units, 1, 30, EXPR_FUNC_VAR_ARGS, 1, 'V', "R", 0},  // 321
    {nullptr, kKURT.units, 1, 30, EXPR_FUNC_VAR_ARGS, 1, 'V', "R", 0},  // 322
    {nullptr, kSKEW.units, 1, 30, EXPR_FUNC_VAR_ARGS, 1, 'V', "R", 0},  // 323
    {nullptr, kZTEST.units, 2, 3, EXPR_FUNC_VAR_ARGS, 2, 'V', "RV", 0},  // 324
    {nullptr, kLARGE.units, 2, 2, EXPR_FUNC_FIXED_ARGS, 2, 'V', "RV", 0},  // 325
    {nullptr, kSMALL.units, 2, 2, EXPR_FUNC_FIXED_ARGS, 2, 'V', "RV", 0},  // 326
    {nullptr, kQUARTILE.units, 2, 2, EXPR_FUNC_FIXED_ARGS, 2, 'V', "RV", 0},  // 327
    {nullptr, kPERCENTILE.units, 2, 2, EXPR_FUNC_FIXED_ARGS, 2, 'V', "RV", 0},  // 328
    {nullptr, kPERCENTRANK.units, 2, 3, EXPR_FUNC_VAR_ARGS, 2, 'V', "RV", 0},  // 329
    {nullptr, kMODE.units, 1, 30, EXPR_FUNC_VAR_ARGS, 1, 'V', "A", 0},  // 330
    {nullptr, kTRIMMEAN.units, 2, 2, EXPR_FUNC_FIXED_ARGS, 2, 'V', "RV", 0},  // 331
    {nullptr, kTINV.units, 2, 2, EXPR_FUNC_FIXED_ARGS, 2, 'V', "VV", 0},  // 332
    {nullptr, kEXCELFUNC333.units, -1, -1, EXPR_FUNC_UNASSIGNED, 0, 0, nullptr, 0},  // 333
    {nullptr, kMOVIE_COMMAND.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 334
    {nullptr, kGET_MOVIE.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 335
    {xls_func_concatenate, kCONCATENATE.units, 1, 30, EXPR_FUNC_VAR_ARGS, 1, 'V', "V", 0},  // 336
    {xls_func_power, kPOWER.units, 2, 2, EXPR_FUNC_FIXED_ARGS, 2, 'V', "VV", 0},  // 337
    {nullptr, kPIVOT_ADD_DATA.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 338
    {nullptr, kGET_PIVOT_TABLE.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 339
    {nullptr, kGET_PIVOT_FIELD.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 340
    {nullptr, kGET_PIVOT_ITEM.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 341
    {xls_func_radians, kRADIANS.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 342
    {xls_func_degrees, kDEGREES.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 343
    {nullptr, kSUBTOTAL.units, 2, 30, EXPR_FUNC_VAR_ARGS, 2, 'V', "VR", 0},  // 344
    {xls_func_sumif, kSUMIF.units, 2, 3, EXPR_FUNC_VAR_ARGS, 3, 'V', "RVR", 0},  // 345
    {xls_func_countif, kCOUNTIF.units, 2, 2, EXPR_FUNC_FIXED_ARGS, 2, 'V', "RV", 0},  // 346
    {xls_func_countblank, kCOUNTBLANK.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "R", 0},  // 347
    {nullptr, kSCENARIO_GET.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 348
    {nullptr, kOPTIONS_LISTS_GET.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 349
    {nullptr, kISPMT.units, 4, 4, EXPR_FUNC_FIXED_ARGS, 4, 'V', "VVVV", 0},  // 350
    {nullptr, kDATEDIF.units, 3, 3, EXPR_FUNC_FIXED_ARGS, 3, 'V', "VVV", 0},  // 351
    {nullptr, kDATESTRING.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 352
    {nullptr, kNUMBERSTRING.units, 2, 2, EXPR_FUNC_FIXED_ARGS, 2, 'V', "VV", 0},  // 353
    {nullptr, kROMAN.units, 1, 2, EXPR_FUNC_VAR_ARGS, 2, 'V', "VV", 0},  // 354
    {nullptr, kOPEN_DIALOG.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 355
    {nullptr, kSAVE_DIALOG.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 356
    {nullptr, kVIEW_GET.units, -1, -1, EXPR_FUNC_MACRO_SHEET, 0, 0, nullptr, 0},  // 357
    {nullptr, kGETPIVOTDATA.units, 2, 2, EXPR_FUNC_FIXED_ARGS, 2, 'V', "RV", 0},  // 358
    {nullptr, kHYPERLINK.units, 1, 2, EXPR_FUNC_VAR_ARGS, 2, 'V', "VV", 0},  // 359
    {nullptr, kPHONETIC.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 360
    {nullptr, kAVERAGEA.units, 1, 30, EXPR_FUNC_VAR_ARGS, 1, 'V', "R", 0},  // 361
    {nullptr, kMAXA.units, 1, 30, EXPR_FUNC_VAR_ARGS, 1, 'V', "R", 0},  // 362
    {nullptr, kMINA.units, 1, 30, EXPR_FUNC_VAR_ARGS, 1, 'V', "R", 0},  // 363
    {nullptr, kSTDEVPA.units, 1, 30, EXPR_FUNC_VAR_ARGS, 1, 'V', "R", 0},  // 364
    {nullptr, kVARPA.units, 1, 30, EXPR_FUNC_VAR_ARGS, 1, 'V', "R", 0},  // 365
    {nullptr, kSTDEVA.units, 1, 30, EXPR_FUNC_VAR_ARGS, 1, 'V', "R", 0},  // 366
    {nullptr, kVARA.units, 1, 30, EXPR_FUNC_VAR_ARGS, 1, 'V', "R", 0},  // 367
    {nullptr, kBAHTTEXT.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 368
    {nullptr, kTHAIDAYOFWEEK.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 369
    {nullptr, kTHAIDIGIT.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 370
    {nullptr, kTHAIMONTHOFYEAR.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 371
    {nullptr, kTHAINUMSOUND.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 372
    {nullptr, kTHAINUMSTRING.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 373
    {nullptr, kTHAISTRINGLENGTH.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 374
    {nullptr, kISTHAIDIGIT.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 375
    {nullptr, kROUNDBAHTDOWN.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 376
    {nullptr, kROUNDBAHTUP.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 377
    {nullptr, kTHAIYEAR.units, 1, 1, EXPR_FUNC_FIXED_ARGS, 1, 'V', "V", 0},  // 378
    {nullptr, kRTD.units, 2, 5, EXPR_FUNC_VAR_ARGS, 1, 'V', "V", 0},  // 379
};

// The table size as an int32_t, the type in which function numbers are passed, so that the bounds
// check compares values of one type. It comes from the constant that also sizes the array, so the
// two cannot drift apart.
const int32_t expr_func_desc_count = EXPR_FUNC_COUNT;

// Puts an error value in result in place of a computed one. The recalculation environment, the
// arguments and their count are unnamed because they are not used: the outcome is the same for any
// call. The table does not enter this function for missing handlers; those rows hold nullptr.
void xls_expr_func_error(xls_value_t* result, xls_recalc_env*, xls_value_t*, int) {
  // Without a place for the result there is nothing to report, so the call ends quietly instead of
  // writing through a null pointer.
  if (result == nullptr) {
    return;
  }
  // The code names the cause, a missing evaluator, so that this case can be told from an error
  // that a formula computes by itself.
  xls_value_error(result, BIFF_ERR_NO_EVALUATOR);
}

// Finds the row by position, without a search. For example 336 gives CONCATENATE, while -1 gives
// nullptr, so callers have to test the result. A row that is found is not yet a function that can
// be computed: 13 (DOLLAR) has no handler, and 53 (GOTO) has no handler and -1 as its argument
// counts.
const expr_func_row_t* expr_func_row(int32_t number) {
  // Numbers can come from the tokens of a file and need not be valid. Both ends are checked, since
  // the type is signed and a negative number would otherwise address memory in front of the table.
  if (number < 0 || number >= expr_func_desc_count) {
    return nullptr;
  }
  // The pointer leads into the constant table itself, so it stays valid for the whole run of the
  // program and must not be freed.
  return &expr_func_desc[number];
}

// Tells whether an argument, counted from 0, is one of the range operands listed below. All the
// positions accepted here have class 'R' in the table, but the reverse does not hold: SUM, IF and
// the third argument of VLOOKUP have 'R' and get false. The numbers are written out and must match
// the table positions. The table is not read, so a number outside it simply ends in the default
// case.
bool expr_func_takes_reference(int32_t number, int32_t argument) {
  switch (number) {
    // These functions have their range in first place. ROW and COLUMN accept at most one argument,
    // which shows that counting starts at 0. Later arguments, such as the row number of INDEX, the
    // guess of IRR or the criterion of COUNTIF, get false.
    case 8:    // ROW
    case 9:    // COLUMN
    case 29:   // INDEX
    case 62:   // IRR
    case 76:   // ROWS
    case 77:   // COLUMNS
    case 346:  // COUNTIF
    case 347:  // COUNTBLANK
      return argument == 0;
    // Here the value looked for comes first and the range second. In VLOOKUP(A1, B1:D9, 3),
    // argument 1 is B1:D9 and gets true; A1 at 0 and the column number at 2 get false.
    case 64:   // MATCH
    case 101:  // HLOOKUP
    case 102:  // VLOOKUP
      return argument == 1;
    // The criterion at argument 1 lies between the tested range and the range to add up, so it
    // alone is left out. If the optional third argument is missing, nobody needs to ask about
    // argument 2.
    case 345:  // SUMIF
      return argument == 0 || argument == 2;
    // For the database functions the table of records (0) and the criteria block (2) are ranges.
    // The field at argument 1 gets false despite its class 'R', as it may be given as a column
    // name or number. Number 46 is left out on purpose: it is VAR, which takes a plain list.
    case 40: case 41: case 42: case 43: case 44: case 45: case 47:  // DCOUNT to DVAR
    // The later database functions follow the same rule, but the numbers between them belong to
    // unrelated functions: 190 is ISNONTEXT and 197 is TRUNC. They therefore have to be listed one
    // by one.
    case 189: case 195: case 196: case 199: case 235:              // DPRODUCT to DGET
      return argument == 0 || argument == 2;
    // Covers the list functions such as SUM and COUNT, functions of plain values, and numbers that
    // are not in the table. A new function whose handler depends on a range argument gets false
    // here until a case is added for it.
    default:
      return false;
  }
}
