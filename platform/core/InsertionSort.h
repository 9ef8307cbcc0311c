// A stable binary insertion sort over an array of fixed-size elements.
#pragma once

// Negative when a sorts before b, 0 when equal, positive when after; user is passed through.
typedef short (*DInsertionSortCompare)(void* a, void* b, int user);

// Sorts count elements of elementSize bytes at base in ascending order; equal elements keep their
// order. Does nothing for fewer than two elements or when its one-element scratch buffer cannot
// be had.
void DInsertionSort(void* base, short count, short elementSize, DInsertionSortCompare compare, int user);
