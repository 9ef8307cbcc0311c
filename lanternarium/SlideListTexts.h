// The slide dialogs' list texts: "1. Title" for each slide, by position.
#pragma once

#include <QStringList>

#include <cstdint>
#include <vector>

class DLNTRFile;

// The lists are at least this tall, in pixels.
constexpr int kSlideListHeight = 350;

// The text of the slide at a 1-based position in a list.
QString slideListText(int position, const QString& title);
// One text for each slide index of order, numbered by position; the first failing title's code,
// with texts left as far as they got.
uint32_t slideListTexts(DLNTRFile* file, const std::vector<uint32_t>& order, QStringList* texts);
