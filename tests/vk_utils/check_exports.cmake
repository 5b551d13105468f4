# Fails when the shared library exports a symbol of the shader compiler or optimiser.
find_program(NM nm REQUIRED)
execute_process(COMMAND ${NM} -D --defined-only ${LIB} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIB}")
endif()
string(REGEX MATCHALL "[^\n]*(glslang|spvtools|shaderc|3spv|[ _]spv[A-Z])[^\n]*" leaked "${symbols}")
# Our own compiler entry point names a compiler type in its signature.
list(FILTER leaked EXCLUDE REGEX "compile_glsl_to_spirv")
# So do the standard-library templates our code instantiates over the compiler's
# handles (weak copies that unoptimised builds keep); they are ours, not the compiler's.
list(FILTER leaked EXCLUDE REGEX " W _Z(N|NK)?St")
if(leaked)
  list(LENGTH leaked n)
  list(SUBLIST leaked 0 10 shown)
  message(FATAL_ERROR "${n} compiler symbols exported, e.g.:\n${shown}")
endif()
string(REGEX MATCH "compile_glsl_to_spirv" ours "${symbols}")
if(NOT ours)
  message(FATAL_ERROR "compile_glsl_to_spirv is not exported")
endif()
