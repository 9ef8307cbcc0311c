# officina_desktop_file(<program> NAME <shown name> COMMENT <comment> FILTER <home-window file filter>
#                       [OUTPUT_VARIABLE <var>])
# Writes <build>/share/applications/<program>.desktop: the program is started with the documents the
# desktop hands it (Exec with %U) and offered for the MIME types of the extensions in its open
# dialog's filter ("Excel Files (*.[Xx][Ll][Ss] ...)"). OUTPUT_VARIABLE receives the file's path.
function(officina_desktop_file program)
  cmake_parse_arguments(D "" "NAME;COMMENT;FILTER;OUTPUT_VARIABLE" "" ${ARGN})
  set(mime_xls "application/vnd.ms-excel")
  set(mime_xlsx "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")
  set(mime_xlsm "application/vnd.ms-excel.sheet.macroEnabled.12")
  set(mime_doc "application/msword")
  set(mime_docx "application/vnd.openxmlformats-officedocument.wordprocessingml.document")
  set(mime_docm "application/vnd.ms-word.document.macroEnabled.12")
  set(mime_ppt "application/vnd.ms-powerpoint")
  set(mime_pps "application/vnd.ms-powerpoint")
  set(mime_pot "application/vnd.ms-powerpoint")
  set(mime_pptx "application/vnd.openxmlformats-officedocument.presentationml.presentation")
  set(mime_ppsx "application/vnd.openxmlformats-officedocument.presentationml.slideshow")
  set(mime_potx "application/vnd.openxmlformats-officedocument.presentationml.template")
  set(mime_pptm "application/vnd.ms-powerpoint.presentation.macroEnabled.12")
  set(mime_ppsm "application/vnd.ms-powerpoint.slideshow.macroEnabled.12")

  # "*.[Xx][Ll][Ss]" -> "xls": each bracket pair stands for one letter in either case.
  string(REGEX MATCHALL "\\*\\.[][A-Za-z]+" patterns "${D_FILTER}")
  set(types "")
  foreach(pattern ${patterns})
    string(REGEX REPLACE "\\[([A-Za-z])[A-Za-z]\\]" "\\1" extension "${pattern}")
    string(SUBSTRING "${extension}" 2 -1 extension)
    string(TOLOWER "${extension}" extension)
    if(NOT DEFINED mime_${extension})
      message(FATAL_ERROR "officina_desktop_file: no MIME type known for .${extension}")
    endif()
    list(APPEND types "${mime_${extension}}")
  endforeach()
  list(REMOVE_DUPLICATES types)
  if(NOT types)
    message(FATAL_ERROR "officina_desktop_file: the filter names no extension")
  endif()
  list(JOIN types ";" mime_list)

  set(path "${CMAKE_BINARY_DIR}/share/applications/${program}.desktop")
  file(WRITE "${path}"
    "[Desktop Entry]\n"
    "Type=Application\n"
    "Name=${D_NAME}\n"
    "Comment=${D_COMMENT}\n"
    "Exec=${program} %U\n"
    "Terminal=false\n"
    "Categories=Office;\n"
    "MimeType=${mime_list};\n")
  if(D_OUTPUT_VARIABLE)
    set(${D_OUTPUT_VARIABLE} "${path}" PARENT_SCOPE)
  endif()
endfunction()
