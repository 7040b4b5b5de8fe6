# Script mode: writes OUTPUT, a C++ file that holds each file of KERNELS (paths
# relative to SOURCE_DIR, separated by "|") as a byte array under its relative
# path, so the library still has its kernels when no file can be found.
string(REPLACE "|" ";" kernels "${KERNELS}")
set(arrays "")
set(entries "")
set(index 0)
foreach(kernel IN LISTS kernels)
  file(READ ${SOURCE_DIR}/${kernel} bytes HEX)
  string(LENGTH "${bytes}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
  string(REGEX REPLACE "((0x..,){24})" "\\1\n" bytes "${bytes}")
  string(APPEND arrays "        const unsigned char kSource${index}[] = {\n${bytes}0x00};\n")
  string(APPEND entries "        {\"${kernel}\", reinterpret_cast<const char*>(kSource${index}), ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
set(text "// Generated from the kernel sources at build time; do not edit.
#include \"Lumivex/Context/EmbeddedKernels.h\"

namespace LumivexCore
{
    namespace
    {
${arrays}    }

    const EmbeddedKernel kEmbeddedKernels[] = {
${entries}    };
    const size_t kEmbeddedKernelCount = ${index};
}
")
# Rewritten only when it changes, so an unchanged kernel recompiles nothing.
file(CONFIGURE OUTPUT ${OUTPUT} CONTENT "${text}" @ONLY)
