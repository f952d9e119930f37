# Writes INPUT as a header defining the char array SYMBOL, NUL-terminated, in
# OUTPUT. Bytes are written as numbers, so nothing in the text (quotes,
# backslashes, the end of a raw string) needs escaping. Run by
# korvac_embed_text at build time.
file(READ "${INPUT}" bytes HEX)
string(LENGTH "${bytes}" hex_length)
# Twenty bytes a line.
set(lines "")
foreach(offset RANGE 0 ${hex_length} 40)
  string(SUBSTRING "${bytes}" ${offset} 40 line)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," line "${line}")
  if(line)
    string(APPEND lines "    ${line}\n")
  endif()
endforeach()
file(WRITE "${OUTPUT}.tmp"
  "// Generated at build time from ${INPUT}; edit that file instead.\n"
  "#pragma once\n\n"
  "inline constexpr char ${SYMBOL}[] = {\n${lines}    0x00};\n")
# Unchanged text leaves the header's time alone, so nothing recompiles.
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
