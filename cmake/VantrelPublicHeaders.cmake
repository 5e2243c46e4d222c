# The public headers: the entry headers a caller includes and every project
# header they include, followed through (VANTREL_PUBLIC_HEADERS, relative to
# the source root). They are what `cmake --install` puts under
# include/vantrel/, and what libvantrel.so exports is what they declare.

# The entry headers a caller includes: the framework (CMsystem and its
# records), the delay-search query, trace and registry access, the math
# layer's entries, the primitives' public families, the sound-file helper
# and the virtual sound devices a program registers.
# Everything they include is installed with them; implementation headers are
# not entries and must not be reached from one.
set(VANTREL_PUBLIC_ENTRY_HEADERS
  Vantrel/Vantrel.h Vantrel/DelaySearchRange.h Vantrel/DebugTrace.h Vantrel/Registry.h
  Vantrel/MeasurementApp.h
  Mathlib/MathlibHandle.h Mathlib/MathlibRealFft.h Mathlib/MathlibPrim.h Mathlib/MathlibStats.h
  Mathlib/MathlibConvert.h Mathlib/MathlibMemory.h Mathlib/MathlibReport.h Mathlib/MathlibFormat.h
  Mathlib/MathlibDavu.h Mathlib/Davu.h
  platform/registry.h
  wavio/SoundFile.h wavio/VirtualDevice.h)
file(GLOB primitive_families RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/primitives/*/sp_*.h)
list(APPEND VANTREL_PUBLIC_ENTRY_HEADERS ${primitive_families})

# The project headers `header` includes where a caller reaches them: not in
# its sections for variant sources (#ifdef SP_SET_INDEX up to its #else or
# #endif), which a caller never defines; what those include (a set's
# allocator, its kernels, the page blocks) stops a caller's compilation or
# declares internals, and is not installed.
function(vantrel_caller_includes header out)
  file(STRINGS ${PROJECT_SOURCE_DIR}/${header} lines REGEX "^[ \t]*#[ \t]*(if|else|elif|endif|include)")
  set(depth 0)
  set(skip -1)
  set(found)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*#[ \t]*if")
      math(EXPR depth "${depth} + 1")
      if(skip LESS 0 AND line MATCHES "^[ \t]*#[ \t]*(ifdef[ \t]+SP_SET_INDEX|if[ \t]+defined[ \t]*\\(?[ \t]*SP_SET_INDEX)")
        set(skip ${depth})
      endif()
    elseif(line MATCHES "^[ \t]*#[ \t]*(else|elif)")
      if(skip EQUAL depth)
        set(skip -1)
      endif()
    elseif(line MATCHES "^[ \t]*#[ \t]*endif")
      if(skip EQUAL depth)
        set(skip -1)
      endif()
      math(EXPR depth "${depth} - 1")
    elseif(skip LESS 0 AND line MATCHES "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\"")
      list(APPEND found ${CMAKE_MATCH_1})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The entries and every project header they include, followed through.
function(vantrel_header_closure out)
  set(pending ${ARGN})
  set(seen)
  while(pending)
    list(POP_FRONT pending header)
    if(header IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${header})
    vantrel_caller_includes(${header} includes)
    foreach(included IN LISTS includes)
      if(EXISTS ${PROJECT_SOURCE_DIR}/${included})
        list(APPEND pending ${included})
      endif()
    endforeach()
  endwhile()
  list(SORT seen)
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

vantrel_header_closure(VANTREL_PUBLIC_HEADERS ${VANTREL_PUBLIC_ENTRY_HEADERS})
