# The programs read bytes that strangers wrote (tossed mail) and run as root from
# cron, so every build but the sanitizer and fuzzing ones gets the protections that
# Debian builds its own packages with (dpkg-buildflags with hardening=+all): fortified
# C library calls, a canary on every frame with a buffer, probed stack growth, control
# flow protection, a position independent executable and a read-only GOT bound at load.
# The sanitizers bring checks of their own, and _FORTIFY_SOURCE conflicts with ASan's
# interceptors, so those builds leave it out.
if(QUILLBOX_SANITIZE OR QUILLBOX_FUZZ)
  set(QUILLBOX_HARDEN_DEFAULT OFF)
else()
  set(QUILLBOX_HARDEN_DEFAULT ON)
endif()
option(QUILLBOX_HARDEN "Build with Debian's hardening flags" ${QUILLBOX_HARDEN_DEFAULT})
if(NOT QUILLBOX_HARDEN)
  return()
endif()

include(CheckCXXCompilerFlag)
include(CheckPIESupported)

set(CMAKE_POSITION_INDEPENDENT_CODE ON)
check_pie_supported(LANGUAGES CXX)

# _FORTIFY_SOURCE works only where the compiler optimises, and glibc warns (an error
# under -Werror) without it; a compiler that defines it already (as some distributions'
# do) is told our level instead of warning of a redefinition.
add_compile_options(
  "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
foreach(flag -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "QUILLBOX_HAS${flag}" known)
  check_cxx_compiler_flag(${flag} ${known})
  if(${known})
    add_compile_options(${flag})
  endif()
endforeach()
add_link_options(LINKER:-z,relro LINKER:-z,now)
