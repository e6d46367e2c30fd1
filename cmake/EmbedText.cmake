# tavrin_embed_text(<target> <symbol> <file>): compiles <file> into <target> as
#   extern const char <symbol>[];  (zero-terminated)
# The text stays a normal file in the source tree; the bytes are written as a
# byte array at build time.
set(TAVRIN_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_text_gen.cmake)

function(tavrin_embed_text target symbol file)
  get_filename_component(abs ${file} ABSOLUTE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/embedded/${symbol}.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${abs} -DOUTPUT=${out} -DSYMBOL=${symbol} -P ${TAVRIN_EMBED_SCRIPT}
    DEPENDS ${abs} ${TAVRIN_EMBED_SCRIPT}
    COMMENT "Embedding ${file}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
