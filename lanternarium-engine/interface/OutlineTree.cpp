#include "lanternarium-engine/interface/OutlineTree.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/core/VString.h"

namespace lanternarium {

namespace {

// A node being filled: the element's place (array and index) is found again through its parent,
// since a reallocation moves the array.
struct Open {
  lntr_outline_element** array;  // where the element's array pointer lives
  size_t index;                  // the element in that array
  int32_t depth;
  uint32_t block;
  size_t children;
};

BrmResult CopyText(const SlideOutlineData& item, uint16_t** out, const OutlineAllocator& allocator) {
  VString wide;
  BrmResult result = NO_ERROR;
  if (item.text != nullptr) result = wide.Copy(*item.text);
  if (result == NO_ERROR && item.text != nullptr) result = wide.Convert(VString::kEncodingUTF16LE);
  if (result != NO_ERROR) return result;
  const size_t length = item.text != nullptr ? wide.GetNumBytes() / 2 : 0;
  uint16_t* text = static_cast<uint16_t*>(allocator.allocate((length + 1) * sizeof(uint16_t)));
  if (text == nullptr) return generalErrMemoryError;
  if (length > 0) std::memcpy(text, wide.GetWideStringPointer(), length * sizeof(uint16_t));
  text[length] = 0;
  *out = text;
  return NO_ERROR;
}

// Appends a zeroed element to the children of the open node, keeping a zeroed terminator after it.
BrmResult AppendChild(Open* parent, const OutlineAllocator& allocator) {
  lntr_outline_element& element = (*parent->array)[parent->index];
  void* grown = allocator.reallocate(element.children, (parent->children + 2) * sizeof(lntr_outline_element));
  if (grown == nullptr) return generalErrMemoryError;
  element.children = static_cast<lntr_outline_element*>(grown);
  std::memset(&element.children[parent->children], 0, 2 * sizeof(lntr_outline_element));
  ++parent->children;
  return NO_ERROR;
}

}  // namespace

OutlineAllocator DefaultOutlineAllocator() { return OutlineAllocator{std::malloc, std::realloc}; }

BrmResult BuildOutlineTree(const SlideOutlineData* items, int32_t count, lntr_outline_element** out,
                           const OutlineAllocator& allocator) {
  if (out == nullptr) return generalErrNULLPointer;
  *out = nullptr;
  if (count <= 0 || items == nullptr) return NO_ERROR;
  auto* top = static_cast<lntr_outline_element*>(allocator.allocate(2 * sizeof(lntr_outline_element)));
  if (top == nullptr) return generalErrMemoryError;
  std::memset(top, 0, 2 * sizeof(lntr_outline_element));
  *out = top;
  BrmResult result = CopyText(items[0], &top[0].text, allocator);
  if (result != NO_ERROR) return result;
  std::vector<Open> path;
  path.push_back(Open{out, 0, items[0].level, items[0].textBlock, 0});
  for (int32_t next = 1; next < count; ++next) {
    const SlideOutlineData& item = items[next];
    // Close the nodes the item does not belong under; the top takes any deeper item.
    while (!path.empty()) {
      const Open& node = path.back();
      const bool deeper = item.level > node.depth;
      const bool sameBlock = path.size() == 1 || item.textBlock == node.block;
      if (deeper && sameBlock) break;
      path.pop_back();
    }
    if (path.empty()) break;  // left over after the top's children: not part of the tree
    Open& parent = path.back();
    result = AppendChild(&parent, allocator);
    if (result != NO_ERROR) return result;
    lntr_outline_element* parentElement = &(*parent.array)[parent.index];
    const size_t index = parent.children - 1;
    result = CopyText(item, &parentElement->children[index].text, allocator);
    if (result != NO_ERROR) return result;
    path.push_back(Open{&parentElement->children, index, item.level, item.textBlock, 0});
  }
  return NO_ERROR;
}

void FreeOutlineTree(lntr_outline_element** tree) {
  if (tree == nullptr || *tree == nullptr) return;
  // Arrays still to free, walked without recursion.
  std::vector<lntr_outline_element*> arrays{*tree};
  while (!arrays.empty()) {
    lntr_outline_element* array = arrays.back();
    arrays.pop_back();
    for (lntr_outline_element* element = array; element->text != nullptr || element->children != nullptr;
         ++element) {
      std::free(element->text);
      if (element->children != nullptr) arrays.push_back(element->children);
    }
    std::free(array);
  }
  *tree = nullptr;
}

}  // namespace lanternarium
