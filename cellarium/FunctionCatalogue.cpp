/*
 * Builds the list of function syntaxes for one category, or for all of them, from a constant table
 * grouped by category. A request is checked against the known range, the matching rows are
 * translated one by one, and only the combined list is sorted afterwards. The table holds
 * untranslated msgids and nothing is cached, so each call translates again and returns a fresh
 * list.
 */
#include "cellarium/FunctionCatalogue.h"

#include <algorithm>

#include "framework/app/TextDomain.h"

namespace {

// A row ties one function to one category number from 1 to 9. Category 0 is a request for
// everything and must not be used in a row, since such an entry would show up only in the combined
// list.
struct CatalogueEntry {
  int category;
  const char* syntax;  // a gettext msgid
};

// Each category's entries in Unicode order; every entry belongs to one category.
const CatalogueEntry kCatalogue[] = {
    {1, "DDB(cost,salvage,life,period,factor)"},
    {1, "FV(rate,nper,pmt,pv,type)"},
    {1, "IRR(values,guess)"},
    {1, "NPER(rate,pmt,pv,fv,type)"},
    {1, "NPV(rate,value1,value2,...)"},
    {1, "PMT(rate,nper,pv,fv,type)"},
    {1, "PV(rate,nper,pmt,fv,type)"},
    {1, "RATE(nper,pmt,pv,fv,type,guess)"},
    {1, "SLN(cost,salvage,life)"},
    {1, "SYD(cost,salvage,life,per)"},
    {2, "DATE(year,month,day)"},
    {2, "DAY(serial_number)"},
    {2, "HOUR(serial_number)"},
    {2, "MINUTE(serial_number)"},
    {2, "MONTH(serial_number)"},
    {2, "NOW()"},
    {2, "SECOND(serial_number)"},
    {2, "TIME(hour,minute,second)"},
    {2, "TODAY()"},
    {2, "WEEKDAY(serial_number,return_type)"},
    {2, "YEAR(serial_number)"},
    {3, "ABS(number)"},
    {3, "ACOS(number)"},
    {3, "ASIN(number)"},
    {3, "ATAN(number)"},
    {3, "ATAN2(x_num,y_num)"},
    {3, "COS(number)"},
    {3, "DEGREES(angle)"},
    {3, "EVEN(number)"},
    {3, "EXP(number)"},
    {3, "FACT(number)"},
    {3, "INT(number)"},
    {3, "LN(number)"},
    {3, "LOG(number,base)"},
    {3, "LOG10(number)"},
    {3, "MOD(number,divisor)"},
    {3, "ODD(number)"},
    {3, "PI()"},
    {3, "POWER(number,power)"},
    {3, "PRODUCT(number1,number2,...)"},
    {3, "RADIANS(number)"},
    {3, "ROUND(number,num_digits)"},
    {3, "SIN(number)"},
    {3, "SQRT(number)"},
    {3, "SUM(number1,number2,...)"},
    {3, "SUMIF(range,criteria,sum_range)"},
    {3, "TAN(number)"},
    {3, "TRUNC(number,num_digits)"},
    {4, "AVERAGE(number1,number2,...)"},
    {4, "COUNT(value1,value2,...)"},
    {4, "COUNTA(value1,value2,...)"},
    {4, "COUNTBLANK(range)"},
    {4, "COUNTIF(range,criteria)"},
    {4, "MAX(number1,number2,...)"},
    {4, "MIN(number1,number2,...)"},
    {4, "STDEV(number1,number2,...)"},
    {4, "STDEVP(number1,number2,...)"},
    {4, "VAR(number1,number2,...)"},
    {4, "VARP(number1,number2,...)"},
    {5, "CHOOSE(index_num,value1,value2,...)"},
    {5, "COLUMNS(array)"},
    {5, "HLOOKUP(lookup_value,table_array,row_index_num,range_lookup)"},
    {5, "INDEX(reference,row_num,column_num,area_num)"},
    {5, "MATCH(lookup_value,lookup_array,match_type)"},
    {5, "ROWS(array)"},
    {5, "VLOOKUP(lookup_value,table_array,col_index_num,range_lookup)"},
    {6, "DAVERAGE(database,field,criteria)"},
    {6, "DCOUNT(database,field,criteria)"},
    {6, "DCOUNTA(database,field,criteria)"},
    {6, "DGET(database,field,criteria)"},
    {6, "DMAX(database,field,criteria)"},
    {6, "DMIN(database,field,criteria)"},
    {6, "DPRODUCT(database,field,criteria)"},
    {6, "DSTDEV(database,field,criteria)"},
    {6, "DSTDEVP(database,field,criteria)"},
    {6, "DSUM(database,field,criteria)"},
    {6, "DVAR(database,field,criteria)"},
    {6, "DVARP(database,field,criteria)"},
    {7, "CONCATENATE(text1,text2,...)"},
    {7, "EXACT(text1,text2)"},
    {7, "FIND(find_text,within_text,start_num)"},
    {7, "LEFT(text,num_chars)"},
    {7, "LEN(text)"},
    {7, "LOWER(text)"},
    {7, "MID(text,start_num,num_chars)"},
    {7, "PROPER(text)"},
    {7, "REPLACE(old_text,start_num,num_chars,new_text)"},
    {7, "REPT(text,number_times)"},
    {7, "RIGHT(text,num_chars)"},
    {7, "SUBSTITUTE(text,old_text,new_text,instance_num)"},
    {7, "T(value)"},
    {7, "TRIM(text)"},
    {7, "UPPER(text)"},
    {7, "VALUE(text)"},
    {8, "AND(logical1,logical2,...)"},
    {8, "FALSE()"},
    {8, "IF(logical_test,value_if_true,value_if_false)"},
    {8, "NOT(logical)"},
    {8, "OR(logical1,logical2,...)"},
    {8, "TRUE()"},
    {9, "ERROR.TYPE(error_val)"},
    {9, "ISBLANK(value)"},
    {9, "ISERR(value)"},
    {9, "ISERROR(value)"},
    {9, "ISLOGICAL(value)"},
    {9, "ISNA(value)"},
    {9, "ISNONTEXT(value)"},
    {9, "ISNUMBER(value)"},
    {9, "ISTEXT(value)"},
    {9, "N(value)"},
    {9, "NA()"},
};

}  // namespace

// For example, category 8 passes over the rows of the other categories and returns six entries,
// from AND to TRUE, in table order.
QStringList functionCatalogue(int category) {
  QStringList entries;
  // An unknown category, such as -1 or 10, ends here with an empty list. A category added to the
  // table also needs kLastFunctionCategory raised, or its rows could be reached only through the
  // combined list.
  if (category < kAllFunctions || category > kLastFunctionCategory) {
    return entries;
  }
  for (const CatalogueEntry& entry : kCatalogue) {
    // No early exit once a category's rows end, so the result does not depend on a category's rows
    // being adjacent; their relative order alone decides how a single category is listed.
    if (category == kAllFunctions || entry.category == category) {
      entries << translatedText(entry.syntax);
    }
  }
  if (category == kAllFunctions) {
    // The table runs category by category, so DDB of category 1 would otherwise come before ABS of
    // category 3. The sort works on the translated texts and compares whole strings by character
    // code, not by the locale's rules; the opening parenthesis takes part, which puts LOG( before
    // LOG10(.
    std::sort(entries.begin(), entries.end());
  }
  return entries;
}
