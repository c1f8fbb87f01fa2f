# Fails when an instruction-set file (*_ssse3.cpp, *_sse41.cpp, *_avx2.cpp, *_avx512.cpp,
# *_avx512vbmi.cpp) emits a shared copy of an inline function that uses its instructions: the
# linker keeps one copy of such a function for every caller, and if it keeps this one, code built
# for all processors runs AVX2 or AVX-512 on a machine without it. Functions of the unnamed
# namespace and the kernels themselves are the file's own and are fine.
# Usage: cmake -DOBJECTS="a.o|b.o|..." -DNM=nm -DOBJDUMP=objdump -P scripts/check_isa_objects.cmake
cmake_minimum_required(VERSION 3.20)

string(REPLACE "|" ";" objects "${OBJECTS}")

# Every weak symbol, with the objects that define it.
set(isa_objects "")
foreach(object ${objects})
  execute_process(COMMAND ${NM} --defined-only ${object} OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${NM} could not read ${object}")
  endif()
  string(REGEX MATCHALL "[0-9a-f]+ [WV] [^\n]+" weak "${listing}")
  foreach(line ${weak})
    string(REGEX REPLACE "^[0-9a-f]+ [WV] " "" symbol "${line}")
    string(MAKE_C_IDENTIFIER "${symbol}" key)
    set_property(GLOBAL APPEND PROPERTY "pellix_weak_${key}" "${object}")
  endforeach()
  if(object MATCHES "_(ssse3|sse41|avx2|avx512|avx512vbmi)\\.cpp\\.o$")
    list(APPEND isa_objects "${object}")
    set_property(GLOBAL PROPERTY "pellix_weak_of_${object}" "${weak}")
  endif()
endforeach()

# Instructions beyond SSE2: VEX and EVEX forms (their mnemonics begin with v, and they name ymm,
# zmm or mask registers), and the SSSE3 and SSE4.1 ones the compiler emits for byte work.
set(beyond_sse2 "\t(v[a-z0-9]+|pshufb|palignr|pabs[bwd]|pmaddubsw|pmulhrsw|psign[bwd]|phadd[a-z]*|phsub[a-z]*|pblend[a-z]*|blendv[a-z]*|pinsr[bdq]|pextr[bdq]|pmov[sz]x[a-z]*|ptest|pmin[su][bdw]|pmax[su][bdw]|pmulld|packusdw|pcmpeqq|round[ps][sd])[ \t]|%[yz]mm|%k[0-7]")

set(problems "")
foreach(object ${isa_objects})
  get_property(weak GLOBAL PROPERTY "pellix_weak_of_${object}")
  foreach(line ${weak})
    string(REGEX REPLACE "^[0-9a-f]+ [WV] " "" symbol "${line}")
    string(MAKE_C_IDENTIFIER "${symbol}" key)
    get_property(definers GLOBAL PROPERTY "pellix_weak_${key}")
    list(LENGTH definers count)
    if(count LESS 2)
      continue()  # this file's alone: nothing else can take its place
    endif()
    execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn --disassemble=${symbol} ${object}
                    OUTPUT_VARIABLE code)
    if(code MATCHES "${beyond_sse2}")
      execute_process(COMMAND c++filt ${symbol} OUTPUT_VARIABLE readable OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(NOT readable)
        set(readable "${symbol}")
      endif()
      get_filename_component(shown "${object}" NAME)
      math(EXPR others "${count} - 1")
      string(APPEND problems "  ${shown}: ${readable} (defined in ${others} more objects)\n")
    endif()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "instruction-set files emit shared copies of functions that use their instructions "
                      "(call no shared inline function from them; keep helpers in an unnamed namespace):\n${problems}")
endif()
message(STATUS "${CMAKE_CURRENT_LIST_FILE}: no shared function of an instruction-set file uses its instructions")
