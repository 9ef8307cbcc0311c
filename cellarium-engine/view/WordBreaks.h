// Where word wrap may break a line. Characters are classified by one fixed C.UTF-8 locale object,
// whatever locale the program set for the process.
#pragma once

#include <cstdint>

bool cel_is_break_space(uint16_t character);
bool cel_is_break_punctuation(uint16_t character);
