/* The presentation engine's C interface: everything a program calls in libLanternariumModule.
 *
 * Every function returns a 32-bit result code, 0 for success, otherwise 0x0737MMNN, where MM names
 * the module that failed (00 general, 01 files, 2A views, 2B the command layer, 2C the document
 * models). lntr_release_file_instance, lntr_close_file, lntr_file_close_file and
 * lntr_free_slide_outline return nothing.
 *
 * Shared rules:
 *  - A null handle gives 0x07370003 before any work (lntr_release_memory gives 0); so does a null
 *    pointer argument the function needs.
 *  - A value out of range gives 0x07370004; no presentation open gives 0x07372B01 (text operations
 *    0x07370009).
 *  - Texts are 0-terminated UTF-16 in the processor's byte order; paths reach the file system as
 *    UTF-8. A null text counts as empty where the function does not need it.
 *  - Texts come back through a buffer whose capacity counts 16-bit units with the terminator; at
 *    most capacity - 1 units and a 0 are written, and the needed capacity (text length + 1) is
 *    reported where a pointer for it is given. A buffer with capacity below 1 gives 0x07370004
 *    before anything is written.
 *  - Rectangle outputs take their capacity in *count; a region larger than that, or rectangles
 *    without a count, give 0x07370004 and write nothing.
 *  - Out-parameters are written only on success unless a function says otherwise.
 *  - The interface is not thread-safe: the caller serialises all calls on one instance. */
#ifndef LANTERNARIUM_ENGINE_INTERFACE_LNTRINTERFACE_H
#define LANTERNARIUM_ENGINE_INTERFACE_LNTRINTERFACE_H

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#include "package/interface/OfcTypes.h"

/* Enumerations are 32-bit; in C++ they carry any value of their width. */
#ifdef __cplusplus
#define LNTR_ENUM(name, base) enum name : base
#else
#define LNTR_ENUM(name, base) enum name
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t lntr_result;

/* One engine instance; it serves one presentation at a time. */
typedef struct lntr_engine* lntr_file_instance;

typedef struct lntr_file_signature {
  uint32_t id;       /* the number under which the document's working files are kept */
  uint32_t checksum; /* of the document file when the signature was taken */
} lntr_file_signature;

typedef LNTR_ENUM(lntr_file_format_type, uint32_t){
  LNTR_FORMAT_PPT = 0,            /* compound file with a "PowerPoint Document" stream */
  LNTR_FORMAT_PPTX = 1,           /* Office Open XML package */
  LNTR_FORMAT_PPTX_ENCRYPTED = 2, /* compound file holding an encrypted package */
  LNTR_FORMAT_UNKNOWN = 3
} lntr_file_format_type;

typedef LNTR_ENUM(lntr_view_mode, uint32_t){
  LNTR_VIEW_SLIDE = 0,
  LNTR_VIEW_OUTLINE = 1,
  LNTR_VIEW_NOTES = 2
} lntr_view_mode;

/* 0: 32 bits a pixel, each row exactly width * 4 bytes (the only format drawn). */
typedef uint32_t ofc_pixel_format;

typedef struct lntr_clipboard {
  uint32_t kind;         /* not read by the engine */
  const uint16_t* path;  /* UTF-16 path of a clipboard exchange file */
} lntr_clipboard;

typedef LNTR_ENUM(lntr_control_char, uint32_t){
  LNTR_CHAR_BACKSPACE = 0,
  LNTR_CHAR_DELETE = 1,
  LNTR_CHAR_RETURN = 2,
  LNTR_CHAR_SOFT_RETURN = 3,
  LNTR_CHAR_TAB = 5 /* 4 and values above 5 do nothing */
} lntr_control_char;

/* Caret directions 0 to 5; other values are refused. */
typedef LNTR_ENUM(lntr_move_direction_type, uint32_t){
  LNTR_MOVE_UP = 0,
  LNTR_MOVE_DOWN = 1,
  LNTR_MOVE_LEFT = 2,
  LNTR_MOVE_RIGHT = 3
} lntr_move_direction_type;

/* Bit 0 ctrl, bit 1 shift; higher bits are dropped. */
typedef uint32_t lntr_navigation_flags;
#define LNTR_NAVIGATION_CTRL 0x1u
#define LNTR_NAVIGATION_SHIFT 0x2u

typedef LNTR_ENUM(lntr_mouse_flags, uint32_t){
  LNTR_MOUSE_SINGLE_TAP = 1,
  LNTR_MOUSE_DOUBLE_TAP = 2,
  LNTR_MOUSE_TRIPLE_TAP = 4
} lntr_mouse_flags;

typedef LNTR_ENUM(lntr_conditional_edit_type, uint32_t){
  LNTR_EDIT_CUT = 0,          /* the selection is a range */
  LNTR_EDIT_COPY = 1,         /* the selection is a range */
  LNTR_EDIT_UNDO = 2,
  LNTR_EDIT_REDO = 3,
  LNTR_EDIT_DELETE_SLIDE = 4, /* more than one slide */
  LNTR_EDIT_PROMOTE = 5,
  LNTR_EDIT_DEMOTE = 6
} lntr_conditional_edit_type;

typedef uint32_t lntr_find_procedure_flags;
typedef uint32_t lntr_find_replace_flags;

typedef LNTR_ENUM(lntr_find_status, uint32_t){
  LNTR_FIND_FOUND = 0,
  LNTR_FIND_RANGE_EXHAUSTED_1 = 1,
  LNTR_FIND_RANGE_EXHAUSTED_2 = 2,
  LNTR_FIND_RANGE_EXHAUSTED_3 = 3,
  LNTR_FIND_NOT_FOUND = 4,
  LNTR_FIND_FINISHED = 5
} lntr_find_status;

typedef struct lntr_find_result {
  uint32_t view;        /* 0 slide, 1 outline, 2 notes, 3 no search text */
  uint32_t first;       /* flat offset */
  uint32_t end;         /* flat offset, exclusive */
  uint32_t slide;
} lntr_find_result;

/* The rectangles are allocated with malloc; the caller frees them with free. */
typedef struct lntr_find_region {
  ofc_rect* rects;
  uint32_t count;
} lntr_find_region;

/* One hit of the whole-document search lntr_find, which is not implemented. */
typedef struct lntr_find_info lntr_find_info;

/* Every array of elements ends with an element whose text is null; all memory comes from malloc
 * and goes back through lntr_free_slide_outline. */
typedef struct lntr_outline_element {
  uint16_t* text;
  struct lntr_outline_element* children;
} lntr_outline_element;

/* ---- Instance and library --------------------------------------------------------------------- */

lntr_result lntr_get_file_instance(const uint16_t* fontFolder, const uint16_t* workingFolder,
                                   lntr_file_instance* out);
void lntr_release_file_instance(lntr_file_instance* instance);
/* Takes no handle: the version "2.4.0.138" and the build "138". */
lntr_result lntr_get_version(uint16_t* version, int32_t versionCapacity, int32_t* versionNeeded, uint16_t* build,
                             int32_t buildCapacity, int32_t* buildNeeded);
lntr_result lntr_release_memory(lntr_file_instance file);
/* Obsolete: 0x073700FD. */
lntr_result lntr_open_file(void);
/* Obsolete: does nothing; lntr_file_close_file closes the document. */
void lntr_close_file(lntr_file_instance file);

/* ---- Files ------------------------------------------------------------------------------------ */

lntr_result lntr_file_open_file(lntr_file_instance file, const uint16_t* path, const uint16_t* password,
                                lntr_file_signature* signature, lntr_file_format_type* format);
lntr_result lntr_file_create_file(lntr_file_instance file, const uint16_t* path, lntr_file_format_type format,
                                  lntr_file_signature* signature);
void lntr_file_close_file(lntr_file_instance file);
lntr_result lntr_file_save_file(lntr_file_instance file, lntr_file_signature* signature);
lntr_result lntr_file_save_file_as(lntr_file_instance file, const uint16_t* path, bool deleteOld,
                                   lntr_file_signature* signature);
lntr_result lntr_file_copy_file_as(lntr_file_instance file, const uint16_t* path);
lntr_result lntr_file_create_single_slide_file(lntr_file_instance file, uint16_t slide, const uint16_t* path);
lntr_result lntr_file_is_file_changed(lntr_file_instance file, bool* changed);

/* ---- Suspend and resume ----------------------------------------------------------------------- */

lntr_result lntr_file_suspend_file(lntr_file_instance file);
lntr_result lntr_file_unsuspend_file(lntr_file_instance file, const uint16_t* path, const uint16_t* password,
                                     lntr_file_signature* signature);
lntr_result lntr_file_recover_suspended_edits(lntr_file_instance file, const uint16_t* path,
                                              const uint16_t* password, lntr_file_signature* signature);
lntr_result lntr_file_abandon_suspended_edits(lntr_file_instance file, const uint16_t* path,
                                              const uint16_t* password, lntr_file_signature* signature);
lntr_result lntr_file_close_suspended_file(lntr_file_instance file, const uint16_t* path,
                                           const lntr_file_signature* signature, bool flag);

/* ---- Document properties (read when a presentation is opened or created) ----------------------- */

lntr_result lntr_get_document_name(lntr_file_instance file, uint16_t* buffer, int32_t capacity, int32_t* needed);
lntr_result lntr_get_document_author(lntr_file_instance file, uint16_t* buffer, int32_t capacity, int32_t* needed);
lntr_result lntr_get_document_description(lntr_file_instance file, uint16_t* buffer, int32_t capacity,
                                          int32_t* needed);
lntr_result lntr_get_document_creation_date(lntr_file_instance file, long* date);
lntr_result lntr_get_document_last_saved_date(lntr_file_instance file, long* date);

/* ---- Slides ----------------------------------------------------------------------------------- */

lntr_result lntr_get_slide_count(lntr_file_instance file, int32_t* count);
lntr_result lntr_get_slide_title(lntr_file_instance file, int32_t slide, uint16_t* buffer, int32_t capacity,
                                 int32_t* needed);
lntr_result lntr_get_slide_dimensions(lntr_file_instance file, int32_t slide, int32_t* width, int32_t* height);
lntr_result lntr_slide_has_note(lntr_file_instance file, int32_t slide, bool* has);
/* needed receives the note's length + 2 (the note, a carriage return and a 0). */
lntr_result lntr_get_slide_note(lntr_file_instance file, int32_t slide, uint16_t* buffer, int32_t capacity,
                                int32_t start, int32_t* needed);
lntr_result lntr_get_slide_outline(lntr_file_instance file, int32_t slide, lntr_outline_element** out);
void lntr_free_slide_outline(lntr_file_instance file, lntr_outline_element** outline);

/* ---- Slide editing ---------------------------------------------------------------------------- */

lntr_result lntr_file_insert_slide(lntr_file_instance file, int32_t index);
lntr_result lntr_file_duplicate_slide(lntr_file_instance file, int32_t index);
lntr_result lntr_file_delete_slide(lntr_file_instance file, int32_t index);
/* One index per slide, each below the slide count and none twice; another order is ignored. */
lntr_result lntr_file_set_slide_order(lntr_file_instance file, const uint32_t* order);

/* ---- Views and rendering ---------------------------------------------------------------------- */

lntr_result lntr_file_set_view_buffer(lntr_file_instance file, lntr_view_mode mode, ofc_pixel_format format,
                                      void* buffer, int32_t width, int32_t height);
lntr_result lntr_file_set_canvas_buffer(lntr_file_instance file, lntr_view_mode mode, void* buffer, int32_t width,
                                        int32_t height);
lntr_result lntr_file_set_dpi(lntr_file_instance file, lntr_view_mode mode, int32_t dpi);
lntr_result lntr_file_render_slide(lntr_file_instance file, int32_t slide);
lntr_result lntr_update_view(lntr_file_instance file, lntr_view_mode mode, int32_t x, int32_t y, int32_t width,
                             int32_t height);
/* Not implemented: 0x073700FE. */
lntr_result lntr_render_slide(lntr_file_instance file, int32_t slide, ofc_pixel_format format, void* buffer,
                              int32_t width, int32_t height);
lntr_result lntr_set_highlight_color(lntr_file_instance file, const ofc_rgb_value* colour);

/* ---- Text views (mode 1 outline, 2 notes; offsets are flat offsets) ---------------------------- */

lntr_result lntr_file_scroll_down(lntr_file_instance file, lntr_view_mode mode, int32_t pixels, int32_t* scrolled);
lntr_result lntr_file_scroll_up(lntr_file_instance file, lntr_view_mode mode, int32_t pixels, int32_t* scrolled);
lntr_result lntr_file_scroll_to_selection(lntr_file_instance file, lntr_view_mode mode, ofc_rect* rects,
                                          uint32_t* count);
lntr_result lntr_file_scroll_to_character_range(lntr_file_instance file, lntr_view_mode mode, uint32_t first,
                                                uint32_t end, ofc_rect* rects, uint32_t* count);
lntr_result lntr_file_get_top_left_character(lntr_file_instance file, lntr_view_mode mode, uint32_t* offset);
lntr_result lntr_file_get_bottom_right_character(lntr_file_instance file, lntr_view_mode mode, uint32_t* offset);
lntr_result lntr_file_get_character_count(lntr_file_instance file, lntr_view_mode mode, uint32_t* count);
lntr_result lntr_file_get_slide_character_range(lntr_file_instance file, lntr_view_mode mode, int32_t slide,
                                                uint32_t* first, uint32_t* end);
/* From the offset to the end of its text block, without a terminating 0. */
lntr_result lntr_file_get_plain_text(lntr_file_instance file, lntr_view_mode mode, uint32_t offset,
                                     uint16_t* buffer, uint32_t capacity, uint32_t* copied);
lntr_result lntr_file_get_selectable_range(lntr_file_instance file, lntr_view_mode mode, uint32_t offset,
                                           uint32_t* first, uint32_t* end);
lntr_result lntr_file_set_selection(lntr_file_instance file, lntr_view_mode mode, uint32_t first, uint32_t end);
lntr_result lntr_file_get_selection(lntr_file_instance file, lntr_view_mode* mode, int32_t* slide, uint32_t* first,
                                    uint32_t* end);
lntr_result lntr_file_get_selection_region(lntr_file_instance file, ofc_rect* rects, uint32_t* count);
lntr_result lntr_file_get_character_range_region(lntr_file_instance file, lntr_view_mode mode, uint32_t a,
                                                 uint32_t b, ofc_rect* rects, uint32_t* count);
lntr_result lntr_file_get_cursor_location(lntr_file_instance file, lntr_view_mode* mode, ofc_rect* rect);
lntr_result lntr_file_move_insertion_point(lntr_file_instance file, lntr_move_direction_type direction,
                                           lntr_navigation_flags flags);
lntr_result lntr_file_mouse_down(lntr_file_instance file, lntr_view_mode mode, lntr_mouse_flags flags, int32_t x,
                                 int32_t y, bool* redraw);
lntr_result lntr_file_mouse_move(lntr_file_instance file, lntr_view_mode mode, int32_t x, int32_t y, bool* redraw);
lntr_result lntr_file_mouse_up(lntr_file_instance file, lntr_view_mode mode, int32_t x, int32_t y, bool* redraw);

/* ---- Editing ---------------------------------------------------------------------------------- */

lntr_result lntr_file_enter_text(lntr_file_instance file, const uint16_t* text);
lntr_result lntr_file_enter_control_character(lntr_file_instance file, lntr_control_char character, bool shift);
/* Copies into every file but the last and cuts into the last. */
lntr_result lntr_file_cut(lntr_file_instance file, int32_t count, lntr_clipboard* files);
lntr_result lntr_file_copy(lntr_file_instance file, int32_t count, lntr_clipboard* files);
lntr_result lntr_file_paste(lntr_file_instance file, lntr_clipboard* clipboard);
lntr_result lntr_file_undo(lntr_file_instance file);
lntr_result lntr_file_redo(lntr_file_instance file);
lntr_result lntr_file_promote(lntr_file_instance file);
lntr_result lntr_file_demote(lntr_file_instance file);
lntr_result lntr_file_is_edit_type_possible(lntr_file_instance file, lntr_conditional_edit_type kind,
                                            bool* possible);

/* ---- Find and replace ------------------------------------------------------------------------- */

lntr_result lntr_file_initialize_slide_find_replace(lntr_file_instance file, int32_t startSlide,
                                                    lntr_find_procedure_flags flags);
lntr_result lntr_file_initialize_outline_find_replace(lntr_file_instance file, int32_t startSlide,
                                                      lntr_find_procedure_flags flags);
lntr_result lntr_file_set_find_replace_parameters(lntr_file_instance file, const uint16_t* search,
                                                  const uint16_t* replacement, lntr_find_replace_flags flags);
lntr_result lntr_file_find_next(lntr_file_instance file, lntr_find_status* status, lntr_find_result* result);
lntr_result lntr_file_replace(lntr_file_instance file, lntr_find_status* status, lntr_find_result* result);
lntr_result lntr_file_do_replace_all(lntr_file_instance file, lntr_find_status* status, int32_t* count);
lntr_result lntr_file_get_found_region(lntr_file_instance file, lntr_find_region* region);
lntr_result lntr_file_end_find_replace(lntr_file_instance file);
/* Not implemented: 0x073700FE after their pointer checks. */
lntr_result lntr_find(lntr_file_instance file, const uint16_t* search, int32_t first, int32_t last,
                      lntr_find_info** info, int32_t* count);
lntr_result lntr_get_found_regions(lntr_file_instance file, int32_t* count, lntr_find_region** regions);
lntr_result lntr_get_found_note_offsets(lntr_file_instance file, int32_t slide, int32_t* count, int32_t** offsets);
/* 0, no effect. */
lntr_result lntr_stop_find(lntr_file_instance file);

#ifdef __cplusplus
}
#endif

#endif
