# The extended arithmetic's back end (docs/arithmetic.md): x87 is the
# hardware, where the compiler's long double is the x87 extended format (x86
# with GCC or Clang); mpfr is the same arithmetic in software on GNU MPFR, for
# every processor. ROTATION_ARITHMETIC=auto takes x87 where it can, else mpfr.
#
# Sets ROTATION_HAVE_X87 (ON where long double is the x87 format, whichever
# back end is chosen: the tests hold the two against each other there),
# ROTATION_ARITHMETIC_USED (x87 or mpfr) and ROTATION_ARITHMETIC_EXPECTED, the
# back end a build for this processor and compiler must end up with, named
# from the processor alone, so that a test can tell when the compiler's
# answer went astray.

set(ROTATION_ARITHMETIC auto CACHE STRING "Extended arithmetic back end: auto, x87 or mpfr")
set_property(CACHE ROTATION_ARITHMETIC PROPERTY STRINGS auto x87 mpfr)

# Asks the compiler about its long double alone, through its predefined
# macros, in two snippets that include nothing: one compiles where the format
# is x87, the other where it is not. Exactly one must compile; where neither
# does, the compiler failed for another reason, which stops the configure
# with its own words instead of choosing a back end. Asked afresh at every
# configure: a cached answer would outlive a mended compiler or flag.
function(rotation_ask_long_double_format result)
  set(x87 "(defined(__i386__) || defined(__x86_64__)) && (defined(__GNUC__) || defined(__clang__)) \
&& defined(__LDBL_MANT_DIG__) && __LDBL_MANT_DIG__ == 64 && __LDBL_MAX_EXP__ == 16384")
  set(dir ${CMAKE_BINARY_DIR}/CMakeFiles/rotation-long-double)
  file(WRITE ${dir}/x87.cpp "#if !(${x87})\n#error long double is not the x87 extended format\n#endif\nint main() { return 0; }\n")
  file(WRITE ${dir}/other.cpp "#if ${x87}\n#error long double is the x87 extended format\n#endif\nint main() { return 0; }\n")
  try_compile(rotation_ld_x87 ${dir}/x87 SOURCES ${dir}/x87.cpp OUTPUT_VARIABLE x87_log)
  try_compile(rotation_ld_other ${dir}/other SOURCES ${dir}/other.cpp OUTPUT_VARIABLE other_log)
  # try_compile keeps its answer in the cache; taken out of it, and the
  # entries dropped, so that the next configure asks again.
  set(is_x87 ${rotation_ld_x87})
  set(is_other ${rotation_ld_other})
  unset(rotation_ld_x87 CACHE)
  unset(rotation_ld_other CACHE)
  if(is_x87 AND NOT is_other)
    set(${result} ON PARENT_SCOPE)
  elseif(is_other AND NOT is_x87)
    set(${result} OFF PARENT_SCOPE)
  else()
    message(FATAL_ERROR "Cannot tell the format of the compiler's long double: the compiler "
                        "${CMAKE_CXX_COMPILER} failed on both test snippets in ${dir}.\n"
                        "First snippet:\n${x87_log}\nSecond snippet:\n${other_log}")
  endif()
endfunction()

rotation_ask_long_double_format(ROTATION_HAVE_X87)

# Emscripten calls its processor x86, but WebAssembly has no x87 unit.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86|x86)$" AND
   CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$" AND NOT CMAKE_SYSTEM_NAME STREQUAL "Emscripten" AND
   NOT ROTATION_ARITHMETIC STREQUAL "mpfr")
  set(ROTATION_ARITHMETIC_EXPECTED x87)
else()
  set(ROTATION_ARITHMETIC_EXPECTED mpfr)
endif()

if(ROTATION_ARITHMETIC STREQUAL "auto")
  if(ROTATION_HAVE_X87)
    set(ROTATION_ARITHMETIC_USED x87)
  else()
    set(ROTATION_ARITHMETIC_USED mpfr)
  endif()
elseif(ROTATION_ARITHMETIC STREQUAL "x87")
  if(NOT ROTATION_HAVE_X87)
    message(FATAL_ERROR "ROTATION_ARITHMETIC=x87 needs x86 with GCC or Clang, where long double is "
                        "the x87 extended format; use auto or mpfr here")
  endif()
  set(ROTATION_ARITHMETIC_USED x87)
elseif(ROTATION_ARITHMETIC STREQUAL "mpfr")
  set(ROTATION_ARITHMETIC_USED mpfr)
else()
  message(FATAL_ERROR "ROTATION_ARITHMETIC must be auto, x87 or mpfr, not '${ROTATION_ARITHMETIC}'")
endif()

# On x86 with GCC or Clang the hardware must be taken: the software back end
# there is some ten times slower and would leave the x87 one untried. Flags
# that change long double (-mlong-double-64, -mlong-double-128) land here.
if(NOT ROTATION_ARITHMETIC_USED STREQUAL ROTATION_ARITHMETIC_EXPECTED)
  if(ROTATION_HAVE_X87)
    set(format "is")
  else()
    set(format "is not")
  endif()
  message(FATAL_ERROR "${CMAKE_CXX_COMPILER_ID} on ${CMAKE_SYSTEM_PROCESSOR} should run the "
                      "${ROTATION_ARITHMETIC_EXPECTED} arithmetic, but the compiler says its long "
                      "double ${format} the x87 extended format (a flag such as -mlong-double-64?); "
                      "set ROTATION_ARITHMETIC=mpfr to build on the software arithmetic all the same")
endif()
message(STATUS "Extended arithmetic: ${ROTATION_ARITHMETIC_USED}")
