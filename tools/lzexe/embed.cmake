# Turns the assembled decompressor into a C++ header: cmake -DIN=... -DOUT=... -P embed.cmake
file(READ ${IN} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUT} "// Made by the build from unpack.asm; do not edit.\n#pragma once\n#include <cstdint>\ninline constexpr std::uint8_t kUnpackCode[] = {${bytes}};\n")
