/* Rectangles and colours as the document engines' C interfaces pass them. */
#ifndef PACKAGE_INTERFACE_OFCTYPES_H
#define PACKAGE_INTERFACE_OFCTYPES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* In pixels of a paginated view or of a caller's buffer; the right and bottom edges are x + width
 * and y + height. */
typedef struct ofc_rect {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
} ofc_rect;

/* Passed by pointer, or by value in the low three bytes of one 32-bit argument. */
typedef struct ofc_rgb_value {
  uint8_t red;
  uint8_t green;
  uint8_t blue;
} ofc_rgb_value;

#ifdef __cplusplus
}
#endif

#endif
