/* The word engine's C interface: everything a program calls in libLettrinoModule.
 *
 * Every function returns a 32-bit result code, 0 for success, otherwise 0x0737MMNN, where MM names
 * the module that failed (00 general, 01 files, 03 the document model, 06 texts, 09 view and
 * layout, 0A the command layer, 19 resources, 1A the platform extender, 25 the Linux helpers).
 * ltn_release_file_instance alone returns nothing.
 *
 * Shared rules:
 *  - A null handle, or a null pointer argument the function needs, gives 0x07370003 before any work.
 *  - Functions on a document check the engine's state: no document open gives 0x07370011, a
 *    document without its view 0x07370012, a running replace-all sequence 0x07370A08.
 *  - An enumeration or index out of range gives 0x07370004; a format value that differs within the
 *    selection gives 0x07370014.
 *  - Texts are 0-terminated UTF-16. Texts come back through a buffer, its capacity in 16-bit units
 *    including the terminator, and a pointer for the capacity needed (text length + 1); either may
 *    be null. A text longer than the buffer is cut, terminated, and still gives 0. Ask once without
 *    a buffer to learn the length, then with a buffer of that capacity. A buffer with capacity 0
 *    gives 0x07370004.
 *  - Handles other than ltn_file are small records made by the function that hands them out and
 *    freed only by their release function, which takes the address of the caller's variable, sets
 *    it to null and does nothing for a null address or variable. A failed get leaves the variable
 *    null. No handle may be used after its engine instance is released.
 *  - The interface is not thread-safe: the caller serialises all calls on one instance. Callbacks
 *    run on the calling thread inside the call that caused them; the pointers they receive are
 *    valid only during the callback. */
#ifndef LETTRINO_ENGINE_INTERFACE_LTNINTERFACE_H
#define LETTRINO_ENGINE_INTERFACE_LTNINTERFACE_H

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#include "package/interface/OfcTypes.h"

/* Enumerations are 32-bit; in C++ they carry any value of their width. */
#ifdef __cplusplus
#define LTN_ENUM(name, base) enum name : base
#else
#define LTN_ENUM(name, base) enum name
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t ltn_result;

/* ---- Handles ---------------------------------------------------------------------------------- */

typedef struct ltn_file ltn_file;             /* one engine instance */
typedef struct ltn_pagination ltn_pagination; /* a laid-out view; its address is the pagination id */
typedef struct ltn_char_format ltn_char_format;
typedef struct ltn_para_format ltn_para_format;
typedef struct ltn_list_manager ltn_list_manager;
typedef struct ltn_list_format ltn_list_format;
typedef struct ltn_prefs ltn_prefs;           /* the instance's track-change preferences */
typedef struct ltn_revision ltn_revision;     /* a copy of one tracked change */

/* ---- Enumerations ----------------------------------------------------------------------------- */

typedef LTN_ENUM(ltn_view_mode, uint32_t){
  LTN_VIEW_MODE_MAIN = 0,
  LTN_VIEW_MODE_FOOTNOTES = 1,
  LTN_VIEW_MODE_COMMENTS = 2,
  LTN_VIEW_MODE_ENDNOTES = 3,
  LTN_VIEW_MODE_TEXTBOXES = 4,
  LTN_VIEW_MODE_NONE = 5
} ltn_view_mode;

typedef LTN_ENUM(ltn_callback_type, uint32_t){
  LTN_CALLBACK_CURSOR_CHANGE = 0,
  LTN_CALLBACK_INVALIDATE_RECT = 1,
  LTN_CALLBACK_UPDATE_COMMANDS = 2
} ltn_callback_type;

typedef LTN_ENUM(ltn_file_format_type, uint32_t){
  LTN_FORMAT_NOT_RECOGNIZED = 0,
  LTN_FORMAT_OOXML = 1,              /* Office Open XML package */
  LTN_FORMAT_WORD_97 = 2,            /* Word 97-2003 */
  LTN_FORMAT_WORD_95 = 3,            /* Word 6.0/95 */
  LTN_FORMAT_WORD_2003_XML = 4,
  LTN_FORMAT_RTF = 5,
  LTN_FORMAT_HTML = 6,
  LTN_FORMAT_TEXT = 7,               /* plain 8-bit text */
  LTN_FORMAT_TEXT_UTF8_BOM = 8,
  LTN_FORMAT_TEXT_UTF16_LE = 9,
  LTN_FORMAT_TEXT_UTF16_BE = 10,
  LTN_FORMAT_PDF = 11,
  LTN_FORMAT_OOXML_PROTECTED = 12    /* password-protected Office Open XML package */
} ltn_file_format_type;

typedef LTN_ENUM(ltn_data_recovery_preference, uint32_t){
  LTN_RECOVERY_UNSUSPEND = 0,
  LTN_RECOVERY_RECOVER_EDITS = 1,
  LTN_RECOVERY_ABANDON_EDITS = 2
} ltn_data_recovery_preference;

typedef LTN_ENUM(ltn_configuration_types, uint32_t){
  LTN_CONFIGURATION_RENDER_SELECTIONS = 0 /* bool, initially true */
} ltn_configuration_types;

typedef LTN_ENUM(ltn_preference_type, uint32_t){
  LTN_PREF_INSERTION_COLOR_BY_AUTHOR = 0, /* bool */
  LTN_PREF_INSERTION_DISPLAY_TYPE = 1,    /* uint, ltn_track_change_options_display_type */
  LTN_PREF_INSERTION_COLOR = 2,           /* rgb */
  LTN_PREF_DELETION_COLOR_BY_AUTHOR = 3,  /* bool */
  LTN_PREF_DELETION_DISPLAY_TYPE = 4,     /* uint */
  LTN_PREF_DELETION_COLOR = 5             /* rgb */
} ltn_preference_type;

typedef LTN_ENUM(ltn_revision_type, int32_t){
  LTN_REVISION_NONE = -1,
  LTN_REVISION_DELETION = 1,
  LTN_REVISION_INSERTION = 2,
  LTN_REVISION_FORMATTING = 3,
  LTN_REVISION_FORMATTING_2 = 4,
  LTN_REVISION_COMMENT = 5
} ltn_revision_type;

typedef LTN_ENUM(ltn_find_status, uint32_t){
  LTN_FIND_FOUND = 0,        /* a match was found and selected */
  LTN_FIND_NOT_FOUND = 3,    /* no match in the range searched */
  LTN_FIND_COMPLETE = 4      /* no further match in the document */
} ltn_find_status;

typedef LTN_ENUM(ltn_spell_check_result, uint32_t){
  LTN_SPELL_CHECK_WORD_FOUND = 0 /* any other value: no word */
} ltn_spell_check_result;

typedef LTN_ENUM(ltn_control_char, uint32_t){
  LTN_CONTROL_BACKSPACE = 0,
  LTN_CONTROL_FORWARD_DELETE = 1,
  LTN_CONTROL_PARAGRAPH_BREAK = 2,
  LTN_CONTROL_LINE_BREAK = 3,
  LTN_CONTROL_PAGE_BREAK = 4,
  LTN_CONTROL_TAB = 5
} ltn_control_char;

typedef LTN_ENUM(ltn_move_direction_type, uint32_t){
  LTN_MOVE_UP = 0,
  LTN_MOVE_DOWN = 1,
  LTN_MOVE_LEFT = 2,
  LTN_MOVE_RIGHT = 3,
  LTN_MOVE_HOME = 4,
  LTN_MOVE_END = 5
} ltn_move_direction_type;

typedef LTN_ENUM(ltn_insertion_location_type, uint32_t){
  LTN_INSERT_BEFORE = 0, /* above the selected rows */
  LTN_INSERT_AFTER = 1   /* below them */
} ltn_insertion_location_type;

typedef LTN_ENUM(ltn_conditional_edit_type, uint32_t){
  LTN_EDIT_TYPE_UNDO = 0,
  LTN_EDIT_TYPE_REDO = 1,
  LTN_EDIT_TYPE_INSERT_TABLE = 2,
  LTN_EDIT_TYPE_INSERT_ROWS = 3,
  LTN_EDIT_TYPE_PAGE_BREAK = 4,
  LTN_EDIT_TYPE_CUT = 5,
  LTN_EDIT_TYPE_COPY = 6,
  LTN_EDIT_TYPE_INSERT_HYPERLINK = 7,
  LTN_EDIT_TYPE_EDIT_HYPERLINK = 8
} ltn_conditional_edit_type;

typedef LTN_ENUM(ltn_list_format_type, uint32_t){
  LTN_LIST_BULLETED = 0 /* any other value: a numbered kind */
} ltn_list_format_type;

typedef LTN_ENUM(ltn_style_type, uint32_t){
  LTN_STYLE_TYPE_CHARACTER = 2 /* every other kind is applied as a paragraph style */
} ltn_style_type;

typedef LTN_ENUM(ltn_click_type, uint32_t){
  LTN_CLICK_NONE = 0,
  LTN_CLICK_OBJECT = 1,
  LTN_CLICK_TEXTBOX = 2,
  LTN_CLICK_ENDNOTE_REFERENCE = 3,
  LTN_CLICK_FOOTNOTE_REFERENCE = 4,
  LTN_CLICK_COMMENT_REFERENCE = 5,
  LTN_CLICK_EXTERNAL_HYPERLINK = 6,
  LTN_CLICK_INTERNAL_HYPERLINK = 7
} ltn_click_type;

typedef LTN_ENUM(ltn_char_format_attribute, uint32_t){
  LTN_CHAR_BOLD = 0,                 /* bool */
  LTN_CHAR_ITALIC = 1,               /* bool */
  LTN_CHAR_STRIKETHROUGH = 2,        /* bool; setting it clears double strikethrough */
  LTN_CHAR_DOUBLE_STRIKETHROUGH = 3, /* bool; setting it clears strikethrough */
  LTN_CHAR_SMALL_CAPS = 4,           /* bool; setting it clears all capitals */
  LTN_CHAR_ALL_CAPS = 5,             /* bool; setting it clears small capitals */
  LTN_CHAR_SUPERSCRIPT = 6,          /* bool; setting it clears subscript */
  LTN_CHAR_SUBSCRIPT = 7,            /* bool; setting it clears superscript */
  LTN_CHAR_TEXT_COLOR = 8,           /* rgb */
  LTN_CHAR_BACKGROUND_COLOR = 9,     /* rgb */
  LTN_CHAR_FONT = 10,                /* uint: index in the document's font list */
  LTN_CHAR_SIZE = 11,                /* uint: half points */
  LTN_CHAR_UNDERLINE = 12,           /* uint: 0 none, 1 single, ... */
  LTN_CHAR_STYLE = 13                /* set by ltn_file_apply_style */
} ltn_char_format_attribute;

typedef LTN_ENUM(ltn_para_format_attribute, uint32_t){
  LTN_PARA_ALIGNMENT = 0,         /* uint: 0 left, 1 centre, 2 right, 3 justified */
  LTN_PARA_LEFT_INDENT = 1,       /* int */
  LTN_PARA_RIGHT_INDENT = 2,      /* int */
  LTN_PARA_FIRST_LINE_INDENT = 3, /* uint; setting it sets the hanging indent to 0 */
  LTN_PARA_HANGING_INDENT = 4,    /* uint; setting it sets the first-line indent to 0 */
  LTN_PARA_SPACE_BEFORE = 5,      /* uint */
  LTN_PARA_SPACE_AFTER = 6,       /* uint */
  LTN_PARA_LINE_SPACING = 7,      /* through the line-spacing functions */
  LTN_PARA_STYLE = 11             /* set by ltn_file_apply_style */
} ltn_para_format_attribute;

/* Passed to and from the document model unchanged. */
typedef uint32_t ltn_list_numbering_type;               /* numbering style of one list level */
typedef uint32_t ltn_track_change_options_display_type; /* how a tracked change is drawn, 0-15 */

/* Flag words; values with other bits set give 0x07370004. */
typedef uint32_t ltn_find_replace_flags;   /* up to 3 */
typedef uint32_t ltn_find_procedure_flags; /* up to 7, handed to the model unchanged */
typedef uint32_t ltn_navigation_flags;     /* up to 3 */
typedef uint32_t ltn_mouse_flags;          /* at least one bit of 7; the highest wins */
enum {
  LTN_FIND_MATCH_CASE = 1,
  LTN_FIND_WHOLE_WORD = 2,
  LTN_NAVIGATE_LARGER_UNIT = 1, /* word, paragraph or story */
  LTN_NAVIGATE_EXTEND = 2,      /* extend the selection */
  LTN_MOUSE_SINGLE_CLICK = 1,
  LTN_MOUSE_DOUBLE_CLICK = 2,
  LTN_MOUSE_TRIPLE_CLICK = 4
};

/* ---- Records ---------------------------------------------------------------------------------- */

typedef struct ltn_pagination_settings {
  uint32_t layout;            /* 0 word wrap; anything else gives 0x07370902 */
  int32_t width;              /* of the paginated view, pixels */
  int32_t viewModeMask;       /* bit n: view mode n is laid out (31 = all five) */
  int32_t height;             /* of the visible area, pixels */
  int32_t textWidth;          /* available to text, pixels; not above width */
  int32_t margin;             /* blank pixels left and right of each line */
  uint32_t dpi;               /* the scale is dpi / 72 pixels per point */
  uint32_t graphicCacheBytes; /* picture cache limit; 0 keeps 4194304 */
} ltn_pagination_settings;

typedef struct ltn_update_command {
  uint32_t kind;      /* 0 shift (the area of rect moves by delta), 1 invalidate (redraw rect) */
  ltn_view_mode view;
  int32_t delta;      /* pixels a shift moves by */
  ofc_rect rect;
} ltn_update_command;

/* Identifies an open or suspended document's working files: id is the decimal prefix of their
 * names, check identifies the content. Written on open, create and save; handed back to unsuspend. */
typedef struct ltn_file_signature {
  uint32_t id;
  uint32_t check;
} ltn_file_signature;

/* One match: a character range of the view mode's story. */
typedef struct ltn_find_result {
  ltn_view_mode view;
  uint32_t start;
  uint32_t end;
} ltn_find_result;

/* One representation of a clipboard transfer: format 0 plain UTF-16 text, 1 the engine's own, and
 * the file holding it. */
typedef struct ltn_clipboard {
  uint32_t format;
  const uint16_t* path;
} ltn_clipboard;

/* What lies under a point. For kind 6 target is the link address, a 0-terminated UTF-16 text owned
 * by the engine; otherwise it is the target's view mode. The record stays valid until the next
 * ltn_pagination_get_click_info on the same instance or the instance's release. */
typedef struct ltn_click_info {
  ltn_click_type kind;
  uintptr_t target;
  int32_t textboxId;
  uint32_t targetStart;
  uint32_t targetEnd;
} ltn_click_info;

typedef struct ltn_click_region {
  ltn_click_type kind;
  ofc_rect rects[3];
  uint32_t count; /* rectangles used */
} ltn_click_region;

/* ---- Callbacks -------------------------------------------------------------------------------- */

/* Registered untyped, called with the signature of their type. */
typedef void (*ltn_callback)(void);
/* Type 0: true once a caret has been placed, false just before a caret goes. */
typedef void (*ltn_cursor_change_callback)(bool shown, void* user_data);
/* Type 1: an area of a pagination (by its id) must be redrawn. */
typedef void (*ltn_invalidate_rect_callback)(ltn_pagination* pagination, ltn_view_mode view,
                                             const ofc_rect* rect, void* user_data);
/* Type 2: the update commands a pagination collected after an edit. */
typedef void (*ltn_update_commands_callback)(ltn_pagination* pagination,
                                             const ltn_update_command* commands, uint32_t count,
                                             void* user_data);

/* ---- Instance and engine-wide ----------------------------------------------------------------- */

/* A new instance. The font folder the drawing takes its fonts from (null: none), and the base
 * working folder: a per-user folder only its owner may enter, in which the engine keeps its working
 * files in "Lettrino" (made with mode 0700; a link, a non-folder, another user's folder or one open
 * to others is refused with 0x07371A05 when the first working file is made). On failure *out is
 * null and nothing is left behind. */
ltn_result ltn_get_file_instance(const uint16_t* font_folder, const uint16_t* base_working_folder,
                                 ltn_file** out);
/* Closes the document, removes working files untouched for over 14 days, frees the instance and
 * nulls the variable; null or a null variable does nothing. */
void ltn_release_file_instance(ltn_file** file);
/* The engine's version text and build number; no instance needed. */
ltn_result ltn_get_version(uint16_t* version, uint32_t version_capacity, uint32_t* version_needed,
                           uint16_t* build, uint32_t build_capacity, uint32_t* build_needed);
/* Nothing to free: both return 0. */
ltn_result ltn_file_release_memory(ltn_file* file);
ltn_result ltn_release_memory(ltn_file* file);
/* Types 0-2 (others 0x07370A02); works without a document. */
ltn_result ltn_file_register_callback(ltn_file* file, ltn_callback_type type, ltn_callback function,
                                      void* user_data);
ltn_result ltn_file_get_configuration_bool(ltn_file* file, ltn_configuration_types type, bool* value);
ltn_result ltn_file_set_configuration_bool(ltn_file* file, ltn_configuration_types type, bool value);

/* ---- Document files --------------------------------------------------------------------------- */

/* Closes any open document first; format (may be null) receives the recognised format. */
ltn_result ltn_file_open_file(ltn_file* file, const uint16_t* path, const uint16_t* password,
                              ltn_file_signature* signature, ltn_file_format_type* format);
/* Writes a new empty document (an existing file gives 0x0737010C) and opens it. */
ltn_result ltn_file_create_file(ltn_file* file, const uint16_t* path, ltn_file_format_type format,
                                ltn_file_signature* signature);
/* A null handle gives 0. */
ltn_result ltn_file_close_file(ltn_file* file);
ltn_result ltn_file_save_file(ltn_file* file, ltn_file_signature* signature);
/* An existing file gives 0x0737010C; the document then lives at the new path. is_new_file: the
 * document has never been saved. */
ltn_result ltn_file_save_file_as(ltn_file* file, const uint16_t* path, bool is_new_file,
                                 ltn_file_format_type format, ltn_file_signature* signature);
/* Writes a copy; the open document keeps its path. */
ltn_result ltn_file_copy_file_as(ltn_file* file, const uint16_t* path, ltn_file_format_type format);
ltn_result ltn_file_is_file_changed(ltn_file* file, bool* changed);
ltn_result ltn_file_is_edit_type_possible(ltn_file* file, ltn_conditional_edit_type type,
                                          bool* possible);
/* Keeps the document's working files for a later unsuspend. */
ltn_result ltn_file_suspend_file(ltn_file* file);
/* Reopen a suspended document: as it was, with its suspended edits recovered, or without them.
 * 0x0737031F (recovery failed) and 0x07370340 (working files missing) leave the document open. */
ltn_result ltn_file_unsuspend_file(ltn_file* file, const uint16_t* path, const uint16_t* password,
                                   const ltn_file_signature* signature);
ltn_result ltn_file_recover_suspended_edits(ltn_file* file, const uint16_t* path,
                                            const uint16_t* password,
                                            const ltn_file_signature* signature);
ltn_result ltn_file_abandon_suspended_edits(ltn_file* file, const uint16_t* path,
                                            const uint16_t* password,
                                            const ltn_file_signature* signature);
ltn_result ltn_file_get_num_unsuspended_paginations(ltn_file* file, uint32_t* count);
ltn_result ltn_file_retrieve_unsuspended_pagination(ltn_file* file, uint32_t index,
                                                    ltn_pagination** out);

/* ---- Document properties ---------------------------------------------------------------------- */

ltn_result ltn_file_get_document_name(ltn_file* file, uint16_t* buffer, uint32_t capacity,
                                      uint32_t* needed);
ltn_result ltn_file_get_document_author(ltn_file* file, uint16_t* buffer, uint32_t capacity,
                                        uint32_t* needed);
ltn_result ltn_file_get_document_description(ltn_file* file, uint16_t* buffer, uint32_t capacity,
                                             uint32_t* needed);
/* Seconds since 1970. */
ltn_result ltn_file_get_document_creation_date(ltn_file* file, int32_t* time);
ltn_result ltn_file_get_document_last_saved_date(ltn_file* file, int32_t* time);
ltn_result ltn_file_get_character_count(ltn_file* file, ltn_view_mode view, uint32_t* first,
                                        uint32_t* last);
ltn_result ltn_file_word_count(ltn_file* file, int32_t* count);
ltn_result ltn_file_has_tables(ltn_file* file, bool* has_tables);
ltn_result ltn_file_get_maximum_page_width(ltn_file* file, int32_t* width);

/* ---- Pagination, rendering and hit testing ---------------------------------------------------- */

/* chunk: layout work per ltn_pagination_process_chunk; 0 or less lets the pagination choose. */
ltn_result ltn_file_initialize_word_wrap_pagination(ltn_file* file,
                                                    const ltn_pagination_settings* settings,
                                                    int32_t chunk, ltn_pagination** out);
/* Returns the engine's result of releasing the pagination; the record is freed in any case. */
ltn_result ltn_release_pagination(ltn_pagination** pagination);
/* progress 0-100; 0x0737090C ends the layout. */
ltn_result ltn_pagination_process_chunk(ltn_pagination* pagination, uint32_t* progress);
ltn_result ltn_pagination_get_settings(ltn_pagination* pagination, ltn_pagination_settings* settings);
ltn_result ltn_pagination_get_view_height(ltn_pagination* pagination, ltn_view_mode view,
                                          int32_t* height);
/* Draws into a buffer of width x height pixels of 32 bits (row stride 4 x width) whose top-left
 * pixel is (x, y) of the view; rect (null: the whole buffer) limits the drawing, in buffer pixels,
 * and must lie inside the buffer (0x07370902 otherwise). */
ltn_result ltn_pagination_render(ltn_pagination* pagination, ltn_view_mode view, int32_t x,
                                 int32_t y, void* buffer, int32_t width, int32_t height,
                                 const ofc_rect* rect);
ltn_result ltn_pagination_page_layout_size(ltn_pagination* pagination, ltn_view_mode view,
                                           int32_t y, int32_t* width, int32_t* height);
ltn_result ltn_pagination_get_cursor_location(ltn_pagination* pagination, ltn_view_mode* view,
                                              ofc_rect* rect);
ltn_result ltn_pagination_get_character_offset_at_point(ltn_pagination* pagination,
                                                        ltn_view_mode view, int32_t x, int32_t y,
                                                        uint32_t* offset);
/* rects has room for three rectangles; count receives how many were written. */
ltn_result ltn_pagination_locate_character_range(ltn_pagination* pagination, ltn_view_mode view,
                                                 uint32_t start, uint32_t end, ofc_rect* rects,
                                                 uint32_t* count);
ltn_result ltn_pagination_locate_textbox(ltn_pagination* pagination, uint32_t textbox,
                                         ofc_rect* rect);
ltn_result ltn_pagination_get_click_info(ltn_pagination* pagination, ltn_view_mode view, int32_t x,
                                         int32_t y, ltn_click_info** info);
ltn_result ltn_pagination_get_current_click_region(ltn_pagination* pagination, ltn_view_mode view,
                                                   int32_t x, int32_t y, ltn_click_region* region);
ltn_result ltn_pagination_get_previous_click_region(ltn_pagination* pagination, ltn_view_mode view,
                                                    int32_t x, int32_t y, ltn_click_region* region);
ltn_result ltn_pagination_get_next_click_region(ltn_pagination* pagination, ltn_view_mode view,
                                                int32_t x, int32_t y, ltn_click_region* region);

/* ---- Selection and editing -------------------------------------------------------------------- */

ltn_result ltn_pagination_mouse_down(ltn_pagination* pagination, ltn_view_mode view,
                                     ltn_mouse_flags flags, int32_t x, int32_t y, bool* changed);
ltn_result ltn_pagination_mouse_move(ltn_pagination* pagination, int32_t x, int32_t y,
                                     bool* changed);
ltn_result ltn_pagination_mouse_up(ltn_pagination* pagination, int32_t x, int32_t y, bool* changed);
ltn_result ltn_pagination_move_insertion_point(ltn_pagination* pagination,
                                               ltn_move_direction_type direction,
                                               ltn_navigation_flags flags);
ltn_result ltn_pagination_select_line(ltn_pagination* pagination, ltn_view_mode view, int32_t x,
                                      int32_t y);
ltn_result ltn_pagination_select_word(ltn_pagination* pagination, ltn_view_mode view, int32_t x,
                                      int32_t y);
ltn_result ltn_pagination_select_area(ltn_pagination* pagination, ltn_view_mode view, int32_t x1,
                                      int32_t y1, int32_t x2, int32_t y2);
ltn_result ltn_file_clear_selection(ltn_file* file);
/* Each out may be null. */
ltn_result ltn_file_get_selection(ltn_file* file, ltn_view_mode* view, uint32_t* start,
                                  uint32_t* end, int32_t* textbox_id);
/* White is refused (0x07370004); black means none chosen. */
ltn_result ltn_file_set_highlight_color(ltn_file* file, const ofc_rgb_value* color);
ltn_result ltn_file_enter_text(ltn_file* file, const uint16_t* text);
ltn_result ltn_file_enter_control_character(ltn_file* file, ltn_control_char character, bool flag);
ltn_result ltn_file_undo(ltn_file* file);
ltn_result ltn_file_redo(ltn_file* file);
/* Writes each representation into its file (made when missing); count 0 gives 0x07370004. */
ltn_result ltn_file_cut(ltn_file* file, uint32_t count, const ltn_clipboard* clipboards);
ltn_result ltn_file_copy(ltn_file* file, uint32_t count, const ltn_clipboard* clipboards);
/* A missing file gives 0x07370103. */
ltn_result ltn_file_paste(ltn_file* file, const ltn_clipboard* clipboard);
ltn_result ltn_file_increase_indent(ltn_file* file);
ltn_result ltn_file_decrease_indent(ltn_file* file);

/* ---- Find and replace, spell check ------------------------------------------------------------ */

ltn_result ltn_file_initialize_find_replace(ltn_file* file, ltn_find_procedure_flags flags,
                                            uint32_t start);
/* replace may be null; an empty find text gives 0x07370004. */
ltn_result ltn_file_set_find_replace_parameters(ltn_file* file, const uint16_t* find,
                                                const uint16_t* replace,
                                                ltn_find_replace_flags flags);
ltn_result ltn_file_find_next(ltn_file* file, ltn_find_status* status);
ltn_result ltn_file_replace(ltn_file* file, ltn_find_status* status);
/* One step of a replace-all sequence; until it reports status 4 (or ltn_file_end_find_replace,
 * a close or a suspend) other edits give 0x07370A08. */
ltn_result ltn_file_do_replace_all(ltn_file* file, ltn_find_status* status, uint32_t* replaced);
ltn_result ltn_file_end_find_replace(ltn_file* file);
/* The word at the selection. */
ltn_result ltn_file_get_default_find_string(ltn_file* file, uint16_t* buffer, uint32_t capacity,
                                            uint32_t* needed);
/* The results belong to the engine and stay valid until the next find. */
ltn_result ltn_file_find_highlight_all(ltn_file* file, const uint16_t* text, ltn_view_mode view,
                                       uint32_t* first, uint32_t* last, ltn_find_result** results,
                                       uint32_t* count);
ltn_result ltn_file_stop_find(ltn_file* file);
ltn_result ltn_file_begin_spell_check(ltn_file* file);
/* The word belongs to the engine and stays valid until the next spell-check call. */
ltn_result ltn_file_spell_check_get_next_word(ltn_file* file, ltn_spell_check_result* result,
                                              const uint16_t** word, uint32_t* length,
                                              ltn_find_result* position);
ltn_result ltn_file_spell_check_select_word(ltn_file* file);
ltn_result ltn_file_spell_check_correct_word(ltn_file* file, const uint16_t* correction);
ltn_result ltn_file_end_spell_check(ltn_file* file);

/* ---- Character formats ------------------------------------------------------------------------ */

/* A copy of the selection's common format; setters mark what they change and
 * ltn_file_set_character_format applies only that. */
ltn_result ltn_file_get_character_format(ltn_file* file, ltn_char_format** out);
ltn_result ltn_file_set_character_format(ltn_file* file, ltn_char_format* format);
ltn_result ltn_release_character_format(ltn_char_format** format);
ltn_result ltn_char_format_set_boolean_value(ltn_char_format* format,
                                             ltn_char_format_attribute attribute, bool value);
ltn_result ltn_char_format_get_boolean_value(ltn_char_format* format,
                                             ltn_char_format_attribute attribute, bool* value);
ltn_result ltn_char_format_set_uint_value(ltn_char_format* format,
                                          ltn_char_format_attribute attribute, uint32_t value);
ltn_result ltn_char_format_get_uint_value(ltn_char_format* format,
                                          ltn_char_format_attribute attribute, uint32_t* value);
ltn_result ltn_char_format_set_rgb_value(ltn_char_format* format,
                                         ltn_char_format_attribute attribute, ofc_rgb_value value);
ltn_result ltn_char_format_get_rgb_value(ltn_char_format* format,
                                         ltn_char_format_attribute attribute, ofc_rgb_value* value);

/* ---- Paragraph formats ------------------------------------------------------------------------ */

ltn_result ltn_file_get_paragraph_format(ltn_file* file, ltn_para_format** out);
ltn_result ltn_file_set_paragraph_format(ltn_file* file, ltn_para_format* format);
ltn_result ltn_release_paragraph_format(ltn_para_format** format);
ltn_result ltn_para_format_set_uint_value(ltn_para_format* format,
                                          ltn_para_format_attribute attribute, uint32_t value);
ltn_result ltn_para_format_get_uint_value(ltn_para_format* format,
                                          ltn_para_format_attribute attribute, uint32_t* value);
ltn_result ltn_para_format_set_int_value(ltn_para_format* format,
                                         ltn_para_format_attribute attribute, int32_t value);
ltn_result ltn_para_format_get_int_value(ltn_para_format* format,
                                         ltn_para_format_attribute attribute, int32_t* value);
/* Exact when exact, else at least when at_least, else multiple. */
ltn_result ltn_para_format_set_line_spacing(ltn_para_format* format, uint32_t value, bool at_least,
                                            bool exact);
ltn_result ltn_para_format_get_line_spacing(ltn_para_format* format, uint32_t* value,
                                            bool* at_least, bool* exact);

/* ---- Styles and fonts ------------------------------------------------------------------------- */

ltn_result ltn_file_get_num_styles(ltn_file* file, uint32_t* count);
ltn_result ltn_file_get_style_information(ltn_file* file, uint32_t index, ltn_style_type* type,
                                          uint16_t* buffer, uint32_t capacity, uint32_t* needed);
/* 0x7FFF7FFF and 0x07370014 when the selection has no single style. */
ltn_result ltn_file_get_current_style(ltn_file* file, uint32_t* index);
ltn_result ltn_file_apply_style(ltn_file* file, uint32_t index);
ltn_result ltn_file_clear_styles(ltn_file* file);
ltn_result ltn_file_get_num_fonts(ltn_file* file, uint32_t* count);
ltn_result ltn_file_get_font_name(ltn_file* file, uint32_t index, uint16_t* buffer,
                                  uint32_t capacity, uint32_t* needed);

/* ---- Lists ------------------------------------------------------------------------------------ */

ltn_result ltn_file_get_list_manager(ltn_file* file, ltn_list_manager** out);
ltn_result ltn_release_list_manager(ltn_list_manager** manager);
ltn_result ltn_list_manager_get_unique_list_count(ltn_list_manager* manager,
                                                  ltn_list_format_type type, uint32_t* count);
/* Success without such a list gives 0 and a null handle. */
ltn_result ltn_list_manager_get_unique_list_format(ltn_list_manager* manager,
                                                   ltn_list_format_type type, uint32_t index,
                                                   ltn_list_format** out);
ltn_result ltn_list_manager_get_default_list_format(ltn_list_manager* manager,
                                                    ltn_list_format_type type,
                                                    ltn_list_format** out);
/* No list at the selection gives 0 and a null handle; uniform: one list format throughout. */
ltn_result ltn_file_get_list_format(ltn_file* file, ltn_list_format** out, bool* flag,
                                    bool* uniform);
/* A null format removes the list. */
ltn_result ltn_file_set_list_format(ltn_file* file, ltn_list_format* format,
                                    ltn_list_manager* manager, bool flag);
ltn_result ltn_file_is_matching_list_above(ltn_file* file, ltn_list_format* format,
                                           ltn_list_manager* manager, bool* matching);
ltn_result ltn_release_list_format(ltn_list_format** format);
ltn_result ltn_list_format_are_equal(ltn_list_format* format, ltn_list_format* other, bool* equal);
ltn_result ltn_list_format_get_preview_string(ltn_list_format* format, uint32_t level,
                                              uint32_t number, uint16_t* buffer,
                                              uint32_t capacity, uint32_t* needed);
ltn_result ltn_list_format_get_list_format_type(ltn_list_format* format,
                                                ltn_list_format_type* type);
ltn_result ltn_list_format_get_number_format_type(ltn_list_format* format, uint32_t level,
                                                  ltn_list_numbering_type* type);
/* The level's formats belong to the list format: release them before it. */
ltn_result ltn_list_format_get_char_format(ltn_list_format* format, uint32_t level,
                                           ltn_char_format** out);
ltn_result ltn_list_format_get_para_format(ltn_list_format* format, uint32_t level,
                                           ltn_para_format** out);

/* ---- Tables ----------------------------------------------------------------------------------- */

ltn_result ltn_file_insert_table(ltn_file* file, uint32_t rows, uint32_t columns);
ltn_result ltn_file_delete_table(ltn_file* file);
ltn_result ltn_file_insert_rows(ltn_file* file, ltn_insertion_location_type location);
ltn_result ltn_file_delete_rows(ltn_file* file);

/* ---- Bookmarks and hyperlinks ----------------------------------------------------------------- */

ltn_result ltn_file_get_num_bookmarks(ltn_file* file, uint32_t* count);
ltn_result ltn_file_get_bookmark_name(ltn_file* file, uint32_t index, bool* marked,
                                      uint16_t* buffer, uint32_t capacity, uint32_t* needed);
ltn_result ltn_file_get_bookmark_location(ltn_file* file, uint32_t index, ltn_view_mode* view,
                                          uint32_t* start, uint32_t* end);
ltn_result ltn_file_select_bookmark(ltn_file* file, uint32_t index);
ltn_result ltn_file_add_bookmark(ltn_file* file, const uint16_t* name);
ltn_result ltn_file_rename_bookmark(ltn_file* file, uint32_t index, const uint16_t* name);
ltn_result ltn_file_delete_bookmark(ltn_file* file, uint32_t index);
ltn_result ltn_file_is_bookmark_name_valid(ltn_file* file, const uint16_t* name, bool* valid,
                                           bool* unique);
/* An empty display text shows the address. */
ltn_result ltn_file_set_hyperlink(ltn_file* file, const uint16_t* address, const uint16_t* text);
ltn_result ltn_file_get_hyperlink(ltn_file* file, uint32_t* status, uint16_t* address,
                                  uint32_t address_capacity, uint32_t* address_needed,
                                  uint16_t* text, uint32_t text_capacity, uint32_t* text_needed);
ltn_result ltn_file_remove_hyperlink(ltn_file* file);

/* ---- Tracked changes and preferences ---------------------------------------------------------- */

ltn_result ltn_file_get_current_revision(ltn_file* file, ltn_revision** out);
ltn_result ltn_file_get_next_revision(ltn_file* file, ltn_revision** out);
ltn_result ltn_file_get_previous_revision(ltn_file* file, ltn_revision** out);
ltn_result ltn_release_revision(ltn_revision** revision);
ltn_result ltn_revision_get_type(ltn_revision* revision, ltn_revision_type* type);
ltn_result ltn_revision_get_author(ltn_revision* revision, uint16_t* buffer, uint32_t capacity,
                                   uint32_t* needed);
/* minute 0-59, hour 0-23, day 1-31, month 1-12, the full year. */
ltn_result ltn_revision_get_date_time(ltn_revision* revision, int32_t* minute, int32_t* hour,
                                      int32_t* day, int32_t* month, int32_t* year);
ltn_result ltn_file_show_revision(ltn_file* file, ltn_revision* revision);
ltn_result ltn_file_get_revision_view(ltn_file* file, ltn_revision* revision, ltn_view_mode* view);
ltn_result ltn_file_get_revision_balloon_color(ltn_file* file, ltn_revision* revision,
                                               ofc_rgb_value* color);
ltn_result ltn_pagination_get_revision_location(ltn_pagination* pagination, ltn_revision* revision,
                                                ofc_rect* rect, uint32_t* count);
ltn_result ltn_pagination_get_revision_balloon_location(ltn_pagination* pagination,
                                                        ltn_revision* revision, ofc_rect* rect);
ltn_result ltn_file_has_tracked_change(ltn_file* file, bool* has_change);
ltn_result ltn_file_set_show_track_changes(ltn_file* file, bool show);
ltn_result ltn_file_get_show_track_changes(ltn_file* file, bool* show);
/* Every handle of an instance points at its one preferences object; the document follows only
 * ltn_file_set_application_preferences. */
ltn_result ltn_file_get_application_preferences(ltn_file* file, ltn_prefs** out);
ltn_result ltn_file_set_application_preferences(ltn_file* file, ltn_prefs* prefs);
ltn_result ltn_release_application_preferences(ltn_prefs** prefs);
ltn_result ltn_prefs_set_boolean_value(ltn_prefs* prefs, ltn_preference_type type, bool value);
ltn_result ltn_prefs_get_boolean_value(ltn_prefs* prefs, ltn_preference_type type, bool* value);
ltn_result ltn_prefs_set_uint_value(ltn_prefs* prefs, ltn_preference_type type, uint32_t value);
ltn_result ltn_prefs_get_uint_value(ltn_prefs* prefs, ltn_preference_type type, uint32_t* value);
ltn_result ltn_prefs_set_rgb_value(ltn_prefs* prefs, ltn_preference_type type, ofc_rgb_value value);
ltn_result ltn_prefs_get_rgb_value(ltn_prefs* prefs, ltn_preference_type type, ofc_rgb_value* value);

#ifdef __cplusplus
}

/* Selects the whole story of the selection (the view mode is not used). Exported with C++ linkage:
 * its symbol names its parameter types. */
ltn_result ltn_file_select_all(ltn_file* file, ltn_view_mode view);
#endif

#endif
