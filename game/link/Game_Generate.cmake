# Writes the game's generated sources from the asset tables and the link
# record: Game_AssetIds.h (one constant per object, sprite, sound and room,
# named as in the data), Game_LinkRows.inc (the link rows as string
# literals), Game_Credits.inc and Game_Copyright.inc (the credits roll's text
# and the title's copyright line as string literals, from game/credits.txt and
# game/copyright.txt, the files the packer checks).
# Run as: cmake -DASSETS=<dir> -DLINK=<file> -DOUT=<dir> -P Game_Generate.cmake
set(ids "// Generated from assets/ at build time: do not edit.\n#pragma once\n\n#include <cstdint>\n")
foreach(kind object sprite sound room)
  if(kind STREQUAL "room")
    file(GLOB files ${ASSETS}/rooms/*.txt)
    list(SORT files)
  else()
    set(files ${ASSETS}/${kind}s/${kind}s.txt)
  endif()
  string(APPEND ids "\n// ${kind}s\n")
  foreach(f ${files})
    file(STRINGS ${f} lines REGEX "^${kind} [0-9]+ [A-Za-z_][A-Za-z0-9_]*")
    foreach(line ${lines})
      string(REGEX MATCH "^${kind} ([0-9]+) ([A-Za-z_][A-Za-z0-9_]*)" m "${line}")
      string(APPEND ids "constexpr int32_t ${CMAKE_MATCH_2} = ${CMAKE_MATCH_1};\n")
    endforeach()
  endforeach()
endforeach()
file(WRITE ${OUT}/Game_AssetIds.h.new "${ids}")
file(COPY_FILE ${OUT}/Game_AssetIds.h.new ${OUT}/Game_AssetIds.h ONLY_IF_DIFFERENT)

set(rows "// Generated from the link record at build time: do not edit.\n")
file(STRINGS ${LINK} lines REGEX "^[A-Za-z_][A-Za-z0-9_]*$")
foreach(line ${lines})
  string(APPEND rows "\"${line}\",\n")
endforeach()
file(WRITE ${OUT}/Game_LinkRows.inc.new "${rows}")
file(COPY_FILE ${OUT}/Game_LinkRows.inc.new ${OUT}/Game_LinkRows.inc ONLY_IF_DIFFERENT)

# A text file of game/ as the packer reads it (the trailing line feeds dropped),
# written as one string literal.
function(game_text_literal name)
  file(READ ${ASSETS}/game/${name}.txt text)
  string(REGEX REPLACE "\n+$" "" text "${text}")
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "\n" "\\n\"\n\"" text "${text}")
  set(out ${OUT}/Game_${ARGV1}.inc)
  file(WRITE ${out}.new "// Generated from assets/game/${name}.txt at build time: do not edit.\n\"${text}\"\n")
  file(COPY_FILE ${out}.new ${out} ONLY_IF_DIFFERENT)
endfunction()
game_text_literal(credits Credits)
game_text_literal(copyright Copyright)
