// The evaluators of the worksheet functions, one family per file; the function table names them.
#pragma once

#include "cellarium-engine/calc/FunctionTable.h"


// ConditionalFunctions
void xls_func_countif(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_sumif(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_countblank(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);

// DatabaseFunctions
void xls_func_dsum(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_daverage(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_dcount(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_dcounta(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_dmax(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_dmin(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_dproduct(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_dstdev(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_dstdevp(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_dvar(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_dvarp(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_dget(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);

// DateFunctions
void xls_func_year(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_month(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_day(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_weekday(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_hour(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_minute(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_second(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_time(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_date(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_now(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_today(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);

// FinancialFunctions
void xls_func_npv(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_irr(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_rate(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_pmt(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_fv(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_pv(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_nper(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_sln(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_syd(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_ddb(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);

// LogicalFunctions
void xls_func_if(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
// Reads the arguments from left to right and stops at the first zero or error, so AND(0, #N/A) is
// FALSE but AND(#N/A, 0) is "#N/A". Text and empty values are skipped, even when given directly as
// an argument.
void xls_func_and(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
// The same walk as AND with the opposite stop: the first nonzero value gives TRUE. OR(0, "x", 3)
// passes over the text and is TRUE at the 3, while OR("x") has nothing to judge and gives
// "#VALUE!".
void xls_func_or(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
// Stricter than AND and OR: text is not skipped but gives "#VALUE!", and an error argument is
// passed on. A missing cell gives TRUE. Needs one argument, since args[0] is read without looking
// at the count.
void xls_func_not(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
// Touches neither env nor args, so it works with no arguments at all. Unlike NA it does not call
// xls_free_value on result before writing, so hand in a result that owns nothing.
void xls_func_true(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
// Keeps to the same terms as TRUE: no argument is read, and result is written without being
// released first.
void xls_func_false(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
// Here the error value is the intended answer, so a caller that sees "#N/A" in result cannot tell
// from it alone that something failed.
void xls_func_na(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
// Gives TRUE for an error value of whatever code, "#N/A" included, and also when no single value
// can be picked from the argument, as with a range two columns wide. A missing cell gives FALSE.
// The answer is a boolean in each case; the argument's error is not passed on.
void xls_func_iserror(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
// Differs from ISERROR only for an argument holding "#N/A", which gives FALSE. A range from which
// no cell can be selected still gives TRUE, whatever error the selection reported.
void xls_func_iserr(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
// For an argument that holds an error value, exactly one of ISERR and ISNA is TRUE. When the cell
// selection itself fails, ISERR says TRUE and this one FALSE, so that failure never passes for
// "#N/A".
void xls_func_isna(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
// A missing cell and a value of the empty type both give TRUE. The type decides and not the
// content, so a text of length zero is still a text and gives FALSE.
void xls_func_isblank(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
// Accepts both ways a number is stored, as an integer or as a double, because SetWhole and
// SetNumber produce different types. Nothing is converted: the text "12" and the boolean TRUE both
// give FALSE.
void xls_func_isnumber(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
// Looks at the stored type only. A missing cell and a failed selection give FALSE, just the cases
// where ISNONTEXT gives TRUE.
void xls_func_istext(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
// TRUE only for a stored boolean, such as the result of a type test or of NOT. The numbers 0 and 1
// give FALSE, although AND and OR judge them just as they judge booleans.
void xls_func_islogical(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
// The exact opposite of ISTEXT for every argument, missing cells and failed selections included. A
// change to how one of the two treats those cases has to be made in the other as well.
void xls_func_isnontext(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
// Turns an error value into its type number. An argument without an error gives "#N/A", and so do
// a missing cell, a failed selection and an error code whose type number is 0, so the result is
// either a nonzero number or that error.
void xls_func_error_type(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
// Numbers keep their value and their integer or double type, booleans become 1 or 0, an error is
// passed on and other types, text among them, give 0. A missing cell or a failed selection gives 0
// too, not an error. Also clears the suggested format in env.
void xls_func_n(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);

// LookupFunctions
void xls_func_vlookup(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_hlookup(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_match(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_index(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_choose(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_row(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_column(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_rows(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_columns(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);

// MathFunctions
void xls_func_sum(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_average(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_min(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_max(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_product(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_var(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_varp(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_stdev(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_stdevp(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_count(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_counta(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_abs(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_int(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_sqrt(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_exp(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_ln(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_log10(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_log(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_sin(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_cos(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_tan(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_atan(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_asin(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_acos(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_atan2(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_pi(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_degrees(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_radians(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_power(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_mod(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_round(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_trunc(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_even(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_odd(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_fact(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);

// TextFunctions
void xls_func_len(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_t(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_trim(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_concatenate(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_find(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_substitute(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_replace(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_exact(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_left(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_right(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_mid(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_lower(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_upper(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_proper(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_rept(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
void xls_func_value(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count);
